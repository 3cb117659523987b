#pragma once

#include "server/http/HttpReply.h"

#include <functional>

namespace lumivale::server {

class HttpRequest;
class IdempotencyRepository;

// Runs a changing request once per Idempotency-Key: a retry with the same
// key and the same request gets the first answer again; the same key on a
// different request is refused (422). Requests without the header just run.
class Idempotency {
public:
    static constexpr qsizetype MaxKeyLength = 255;

    explicit Idempotency(IdempotencyRepository &store)
        : m_store(store)
    {
    }

    void run(const HttpRequest &request, const ReplyPtr &reply, const QString &userId,
        const std::function<void()> &action);

private:
    IdempotencyRepository &m_store;
};

} // namespace lumivale::server
