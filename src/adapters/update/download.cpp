/*
 * Downloads a body with libcurl either into a string or into a new file, through one shared
 * transfer. Each public function prepares a Sink naming the destination and the cap; onData fills
 * it chunk by chunk and records in it why it stopped, and transfer turns those flags, the curl
 * result and the HTTP status into a single error. A failed fetch hands nothing on: the string is
 * dropped, the file unlinked.
 */
#include "adapters/update/download.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "core/update/manifest.hpp"

namespace brightfold::update {

namespace {

// One destination counts: text when it is set, otherwise fd. The flags keep the reason for a stop,
// because a callback returning 0 tells curl only that writing failed.
struct Sink {
    std::size_t maxBytes = 0;
    std::size_t received = 0;
    bool tooLarge = false;
    std::string* text = nullptr;
    int fd = -1;
    bool writeFailed = false;
};

std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    // The cap is inclusive: with maxBytes 100 and 90 received, a chunk of 10 passes, while one of
    // 11 ends the transfer before any of it is stored.
    if (sink->received + n > sink->maxBytes) {
        sink->tooLarge = true;
        return 0;  // ends the transfer
    }
    sink->received += n;
    if (sink->text) {
        sink->text->append(data, n);
    } else {
        std::size_t done = 0;
        // write may take only part of a chunk, so the rest is offered again from done.
        while (done < n) {
            ssize_t w = ::write(sink->fd, data + done, n - done);
            if (w <= 0) {
                sink->writeFailed = true;
                return 0;
            }
            done += static_cast<std::size_t>(w);
        }
    }
    return n;
}

Status transfer(const std::string& url, Sink& sink, const FetchLimits& limits) {
    if (!checkAddress(url)) return fail(ErrorKind::invalid, "only https:// addresses are allowed");
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!ready) return fail(ErrorKind::unavailable, "the network library could not start");
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return fail(ErrorKind::unavailable, "the network library could not start");
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, limits.timeoutSeconds);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Brightfold updater");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    CURLcode rc = curl_easy_perform(h);
    // The sink's flags are read before rc, since curl reports either stop as a general write error
    // that would hide the reason.
    if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        return fail(ErrorKind::network, "it is larger than allowed");
    if (sink.writeFailed) return fail(ErrorKind::storage, "it could not be written to disk");
    if (rc != CURLE_OK) return fail(ErrorKind::network, curl_easy_strerror(rc));
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // The body of an error page has already gone to the sink by now; this failure is what makes
    // the callers discard it.
    if (status != 200)
        return fail(ErrorKind::status, "the server answered " + std::to_string(status),
                    static_cast<int>(status));
    return {};
}

}  // namespace

Result<std::string> fetchText(const std::string& url, const FetchLimits& limits) {
    std::string body;
    Sink sink;
    sink.maxBytes = limits.maxBytes;
    sink.text = &body;
    if (Status ok = transfer(url, sink, limits); !ok) return ok.failure();
    return body;
}

Status fetchToFile(const std::string& url, const std::string& path, const FetchLimits& limits) {
    // O_EXCL refuses a path that already exists, so the unlink below concerns a file this call
    // created.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(ErrorKind::storage, "it cannot be stored");
    Sink sink;
    sink.maxBytes = limits.maxBytes;
    sink.fd = fd;
    Status ok = transfer(url, sink, limits);
    if (ok && ::fsync(fd) != 0) ok = fail(ErrorKind::storage, "it could not be written to disk");
    if (::close(fd) != 0 && ok) ok = fail(ErrorKind::storage, "it could not be written to disk");
    if (!ok) ::unlink(path.c_str());
    return ok;
}

}  // namespace brightfold::update
