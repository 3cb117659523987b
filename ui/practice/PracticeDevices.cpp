/*
 * Gives a practice screen its voice, its recogniser and its microphone check by calling the stored
 * factories. A factory left empty turns into null or nullopt, so callers test the result and not
 * the factory.
 */
#include "ui/practice/PracticeDevices.h"

#include "client/QmlSingletonInstance.h"

namespace lumivale::practice {

PracticeDevices::PracticeDevices(Factories factories, QObject *parent)
    : QObject(parent)
    , m_factories(std::move(factories))
{
}

PracticeDevices *PracticeDevices::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletonInstance<PracticeDevices>::get();
}

std::unique_ptr<QuestionVoice> PracticeDevices::makeVoice() const
{
    return m_factories.makeVoice ? m_factories.makeVoice() : nullptr;
}

std::unique_ptr<audio::SpeechRecognizer> PracticeDevices::makeRecognizer() const
{
    return m_factories.makeRecognizer ? m_factories.makeRecognizer() : nullptr;
}

std::optional<MicrophoneCheck> PracticeDevices::checkMicrophone() const
{
    // Calling an empty std::function throws std::bad_function_call, so it is tested first.
    if (!m_factories.checkMicrophone)
        return std::nullopt;
    return m_factories.checkMicrophone();
}

} // namespace lumivale::practice
