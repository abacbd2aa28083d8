-- The slaughter routines of KORVA_PEC on a PostgreSQL server, with the caller's rights.

-- The origin of a slaughter lot: the rural property, with its city and state when known.
CREATE OR REPLACE FUNCTION korva_pec."pkg_lote_abate.propriedade_rural_lote_cidade"(lote numeric) RETURNS text
  LANGUAGE sql STABLE AS $$
  SELECT pr.nome || CASE WHEN ci.nome IS NOT NULL THEN ' - ' || ci.nome || '/' || ci.uf ELSE '' END
  FROM korva_pec.lote_abate la
  JOIN korva_pec.ordem_compra_gado oc ON oc.id_ordem_compra_gado = la.id_ordem_compra_gado
  JOIN korva_pec.propriedade_rural pr ON pr.id_propriedade_rural = oc.id_propriedade_rural
  LEFT JOIN korva.cidade ci ON ci.codigo_cidade = pr.codigo_cidade
  WHERE la.id_lote_abate = lote
  LIMIT 1
$$;
