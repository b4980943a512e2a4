#pragma once
// Shared state of one request, owned jointly by the request handles and the client while the
// transfer runs, so either side may go away first. Used only inside engine_http.

#include "engine/http/HttpRequest.h"

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class HttpClient;

struct HttpRequestState {
    HttpRequest::Method method = HttpRequest::Method::Get;
    std::string url;
    std::string body; // encoded form of a POST
    std::vector<std::pair<std::string, std::string>> headers;
    double connectTimeout = HttpRequest::kDefaultConnectTimeout;
    double stallTimeout = HttpRequest::kDefaultStallTimeout;
    double deadline = 0; // 0: the client's default
    std::size_t maxBytes = HttpRequest::kDefaultMaxBytes;

    bool sent = false;
    bool done = false;
    bool aborted = false;
    bool overLimit = false; // the write callback hit maxBytes
    HttpResult result = HttpResult::InProgress;
    long responseCode = 0;
    std::string statusLine; // last "HTTP/1.1 404 Not Found"
    std::string response;
    std::string error;
    std::string currentUrl;                          // where the transfer goes after redirects
    int redirects = 0;                               // redirects followed so far
    std::chrono::steady_clock::time_point startedAt; // for the deadline across redirects
    long deadlineMs = 0;

    // Transfer, while the client runs it.
    HttpClient* client = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    /// Ends the request without an answer.
    void fail(HttpResult why, std::string text) {
        done = true;
        result = why;
        error = std::move(text);
    }
    /// Ends the request as aborted.
    void markAborted() {
        fail(HttpResult::ConnectionError, "Request aborted");
        aborted = true;
    }
};

} // namespace engine
