#pragma once

#include <QObject>
#include <QTest>

#include <memory>
#include <vector>

// What QSignalSpy is to a signal, for a request that answers its caller
// through a callback: record() is the callback, context() the caller's
// lifetime. Several answers of one callback (a two-argument one) are kept
// as one Answer made of them.
template <typename Answer> class ReplyRecorder {
public:
    QObject *context() const { return m_context.get(); }

    auto record()
    {
        return [this](const auto &...answer) { m_answers.push_back(Answer { answer... }); };
    }

    // Waits for one more answer than there is now.
    bool wait(int ms = 5000)
    {
        const std::size_t before = m_answers.size();
        return QTest::qWaitFor([&] { return m_answers.size() > before; }, ms);
    }

    // The caller is gone: answers still on their way must not reach it.
    void dropContext() { m_context.reset(); }

    qsizetype size() const { return qsizetype(m_answers.size()); }
    bool isEmpty() const { return m_answers.empty(); }
    const Answer &first() const { return m_answers.front(); }
    const Answer &at(qsizetype i) const { return m_answers.at(std::size_t(i)); }

private:
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    std::vector<Answer> m_answers;
};
