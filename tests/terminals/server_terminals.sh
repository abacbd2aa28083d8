#!/usr/bin/env bash
# Sixteen terminals and two writers for 60 seconds on a plant held by the tests' private server.
#   server_terminals.sh BENCH DEMO_DB PG_CLUSTER
# The plant goes into a database of its own on that server, replaced at each run.
set -euo pipefail
bench=$1
demo_db=$2
pg_cluster=$3
dir=${KORVA_TEST_SERVER_DIR:?the private server of the tests is not set up}
owner_uri=$("$pg_cluster" uri "$dir" | tail -n 1)
database=korva_terminais
psql "$owner_uri" -qc "DROP DATABASE IF EXISTS $database"
psql "$owner_uri" -qc "CREATE DATABASE $database"
owner_db=${owner_uri/:\/\/\/postgres/:\/\/\/$database}

secret() { head -c 32 /dev/urandom | base64 | tr -dc 'A-Z0-9' | head -c 24; }
export KORVA_USER_NAME=TERMINAIS
KORVA_DB_PASSWORD=$(secret)
KORVA_ROLE_PASSWORD=$(secret)
export KORVA_DB_PASSWORD KORVA_ROLE_PASSWORD
"$demo_db" "$owner_db" --boxes 20000 --user "$KORVA_USER_NAME"
status=0
"$bench" "$owner_db" --terminals 16 --writers 2 --seconds 60 --check || status=$?
psql "$owner_uri" -qc "DROP DATABASE IF EXISTS $database" || true
exit $status
