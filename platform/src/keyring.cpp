/*
 * Reads this program's secrets from the desktop keyring through libsecret. Items are matched only
 * by their service and key attributes. Any lookup failure, including no running keyring service,
 * comes back as an empty result rather than an error.
 */
#include "keyring.h"

#include <libsecret/secret.h>

namespace korva::platform::keyring {

namespace {

// Attributes only, so that items stored with secret-tool match.
const SecretSchema kSchema = {
    "org.korva.Secret",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

std::optional<std::string> lookup(const std::string& key) {
    GError* error = nullptr;
    // Blocks until the keyring answers. The attribute list after the error pointer must end with
    // nullptr.
    gchar* secret = secret_password_lookup_sync(&kSchema, nullptr, &error, "service", "korva", "key",
                                                key.c_str(), nullptr);
    if (error) {
        g_error_free(error);  // no keyring service: simply not found
    }
    if (!secret) {
        return std::nullopt;
    }
    std::string value(secret);
    secret_password_free(secret);
    return value;
}

}  // namespace korva::platform::keyring
