/*
 * Turns a request method into its upper-case name, which the transport passes to libcurl, with GET
 * for unlisted values.
 */
#include "tarvex/net/http.hpp"

namespace tarvex::net {

std::string_view method_name(HttpMethod method) {
    switch (method) {
        case HttpMethod::Get: return "GET";
        case HttpMethod::Post: return "POST";
        case HttpMethod::Put: return "PUT";
        case HttpMethod::Patch: return "PATCH";
        case HttpMethod::Delete: return "DELETE";
    }
    return "GET";
}

}  // namespace tarvex::net
