#pragma once

#include "core/Result.h"
#include "server/http/HttpReply.h"
#include "server/store/WebLoginRepository.h"

namespace lumivale::server {

class HttpRequest;
class HttpServer;
class PortalFrame;
class StoryRepository;

// The user's stories: searched, written by hand, their title and text
// edited, two merged into one, deleted, and each switched on or off for live
// answers.
class StoryPages {
public:
    StoryPages(const PortalFrame &frame, StoryRepository &stories)
        : m_frame(frame)
        , m_stories(stories)
    {
    }

    void registerRoutes(HttpServer &server);

private:
    void list(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void write(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void edit(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void setLive(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void merge(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void remove(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);

    // After a change to one story: back to it on the page, or the page with
    // what went wrong.
    void changed(const ReplyPtr &reply, const WebLogin &login, const Result<bool> &done, const QString &id);
    void page(
        const ReplyPtr &reply, const WebLogin &login, int status, const QString &words, const QString &error);

    const PortalFrame &m_frame;
    StoryRepository &m_stories;
};

} // namespace lumivale::server
