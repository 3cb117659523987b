#include "ui/sessions/CreateSessionForm.h"

#include "client/api/ApiClient.h"
#include "client/bridge/WindowManager.h"

#include <QDateTime>

namespace lumivale {

namespace {

QString textOf(const QVariantMap &entry, const char *key)
{
    return entry.value(QString::fromLatin1(key)).toString().trimmed();
}

QString firstText(const QVariantMap &entry, const char *key, const char *otherKey, const QString &fallback)
{
    if (const QString text = textOf(entry, key); !text.isEmpty())
        return text;
    if (const QString text = textOf(entry, otherKey); !text.isEmpty())
        return text;
    return fallback;
}

QList<ChoiceListModel::Choice> resumeChoices(const QVariantList &resumes)
{
    QList<ChoiceListModel::Choice> choices { { QString(), QStringLiteral("None / Auto-detect") } };
    for (const QVariant &value : resumes) {
        const QVariantMap resume = value.toMap();
        QString label = firstText(resume, "title", "file_name", QStringLiteral("Resume"));
        if (resume.value(QStringLiteral("is_active")).toBool())
            label += QStringLiteral(" (Active)");
        choices.append({ textOf(resume, "id"), label });
    }
    return choices;
}

QList<ChoiceListModel::Choice> documentChoices(const QVariantList &documents)
{
    QList<ChoiceListModel::Choice> choices { { QString(), QStringLiteral("None / General prep") } };
    for (const QVariant &value : documents) {
        const QVariantMap document = value.toMap();
        QString label = firstText(document, "title", "file_name", QStringLiteral("Document"));
        if (const QString category = textOf(document, "category"); !category.isEmpty())
            label += QStringLiteral(" (") + category + QLatin1Char(')');
        choices.append({ textOf(document, "id"), label });
    }
    return choices;
}

QVariant idOrNull(const QString &id)
{
    return id.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(id);
}

} // namespace

CreateSessionForm::CreateSessionForm(QObject *parent)
    : QObject(parent)
    , m_resumes(resumeChoices({}))
    , m_documents(documentChoices({}))
    , m_languages({ { QStringLiteral("English"), QStringLiteral("English") },
          { QStringLiteral("Spanish"), QStringLiteral("Spanish") },
          { QStringLiteral("French"), QStringLiteral("French") },
          { QStringLiteral("German"), QStringLiteral("German") } })
    , m_models({ { QStringLiteral("gemini"), QStringLiteral("⚡ Gemini (Google AI)") },
          { QStringLiteral("chatgpt"), QStringLiteral("🚀 ChatGPT (OpenAI)") } })
{
}

void CreateSessionForm::setCompany(const QString &text)
{
    if (text == m_company)
        return;
    m_company = text;
    emit fieldsChanged();
    setError(QStringLiteral("company"), {});
}

void CreateSessionForm::setRole(const QString &text)
{
    if (text == m_role)
        return;
    m_role = text;
    emit fieldsChanged();
    setError(QStringLiteral("role"), {});
}

void CreateSessionForm::setJobDescription(const QString &text)
{
    if (text == m_jobDescription)
        return;
    m_jobDescription = text;
    emit fieldsChanged();
    setError(QStringLiteral("jobDescription"), {});
}

QStringList CreateSessionForm::roleSuggestions() const
{
    return { QStringLiteral("Frontend Developer"), QStringLiteral("Backend Developer"),
        QStringLiteral("Full Stack Engineer"), QStringLiteral("Data Analyst"),
        QStringLiteral("Product Manager") };
}

bool CreateSessionForm::isChosenRole(const QString &suggestion) const
{
    return suggestion.compare(m_role, Qt::CaseInsensitive) == 0;
}

void CreateSessionForm::open()
{
    m_company.clear();
    m_role.clear();
    m_jobDescription.clear();
    m_jobLink.clear();
    m_resumeId.clear();
    m_documentId.clear();
    emit fieldsChanged();
    setErrors({});
    setStep(1);
    refreshLists();
}

void CreateSessionForm::close()
{
    if (m_submitting)
        setSubmitting(false);
}

void CreateSessionForm::refreshLists()
{
    if (!m_api)
        return;
    m_pendingLists = 2;
    emit loadingChanged();
    m_api->fetchResumes(m_token, this, [this](const QVariantList &resumes, const QString &preselectedId) {
        resumesArrived(resumes, preselectedId);
    });
    m_api->fetchDocuments(m_token, this, [this](const QVariantList &documents, const QString &preselectedId) {
        documentsArrived(documents, preselectedId);
    });
}

void CreateSessionForm::resumesArrived(const QVariantList &resumes, const QString &preselectedId)
{
    if (m_pendingLists == 0)
        return;
    m_resumes.setChoices(resumeChoices(resumes));
    if (!preselectedId.isEmpty())
        m_resumeId = preselectedId;
    emit fieldsChanged();
    listAnswered();
}

void CreateSessionForm::documentsArrived(const QVariantList &documents, const QString &preselectedId)
{
    if (m_pendingLists == 0)
        return;
    m_documents.setChoices(documentChoices(documents));
    if (!preselectedId.isEmpty())
        m_documentId = preselectedId;
    emit fieldsChanged();
    listAnswered();
}

void CreateSessionForm::listAnswered()
{
    emit listsChanged();
    if (--m_pendingLists == 0)
        emit loadingChanged();
}

void CreateSessionForm::manageResumes()
{
    openDashboardPage(QStringLiteral("/dashboard/resumes"));
}

void CreateSessionForm::manageDocuments()
{
    openDashboardPage(QStringLiteral("/dashboard/documents"));
}

void CreateSessionForm::openDashboardPage(const QString &path)
{
    if (m_api && m_windowManager)
        m_windowManager->openExternalUrl(m_api->webBaseUrl().toString() + path);
}

void CreateSessionForm::next()
{
    QHash<QString, QString> errors;
    if (m_company.trimmed().isEmpty())
        errors.insert(QStringLiteral("company"), QStringLiteral("Company name is required"));
    if (m_role.trimmed().isEmpty())
        errors.insert(
            QStringLiteral("role"), QStringLiteral("Target role is required (e.g. Frontend Developer)"));
    if (m_jobDescription.trimmed().isEmpty())
        errors.insert(QStringLiteral("jobDescription"), QStringLiteral("Job description is required"));
    else if (m_jobDescription.trimmed().size() < 5)
        errors.insert(QStringLiteral("jobDescription"),
            QStringLiteral("Job description must be at least 5 characters"));
    setErrors(errors);
    if (errors.isEmpty())
        setStep(2);
}

void CreateSessionForm::back()
{
    setStep(1);
}

QVariantMap CreateSessionForm::creationFields() const
{
    return {
        { QStringLiteral("session_type"), m_sessionType },
        { QStringLiteral("company_name"), m_company.trimmed() },
        { QStringLiteral("role"), m_role.trimmed() },
        { QStringLiteral("job_link"), m_jobLink.trimmed() },
        { QStringLiteral("job_description"), m_jobDescription.trimmed() },
        { QStringLiteral("resume_id"), idOrNull(m_resumeId) },
        { QStringLiteral("document_id"), idOrNull(m_documentId) },
        { QStringLiteral("language"), m_language },
        { QStringLiteral("model"), m_model },
        { QStringLiteral("ai_instructions"), m_customInstructions.trimmed() },
        { QStringLiteral("save_transcript"), m_saveTranscript },
    };
}

void CreateSessionForm::submit()
{
    if (!m_api || m_submitting)
        return;
    setSubmitting(true);
    setErrors({});
    m_api->createSession(creationFields(), m_token, this, [this](const Result<QString> &sessionId) {
        if (sessionId)
            creationAnswered(*sessionId);
        else
            creationFailed(sessionId.error());
    });
}

void CreateSessionForm::creationAnswered(const QString &sessionId)
{
    if (!m_submitting)
        return;
    const QString company = m_company.trimmed();
    const QString role = m_role.trimmed();
    const QVariantMap record {
        { QStringLiteral("id"), sessionId },
        { QStringLiteral("title"), company + QStringLiteral(" - ") + role },
        { QStringLiteral("company_name"), company },
        { QStringLiteral("role"), role },
        { QStringLiteral("job_description"), m_jobDescription.trimmed() },
        { QStringLiteral("resume_id"), idOrNull(m_resumeId) },
        { QStringLiteral("document_id"), idOrNull(m_documentId) },
        { QStringLiteral("mode"), m_sessionType },
        { QStringLiteral("model"), m_model },
        { QStringLiteral("duration_seconds"), 0 },
        { QStringLiteral("save_transcript"), m_saveTranscript },
        { QStringLiteral("created_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) },
    };
    setSubmitting(false);
    emit created(sessionId, record);
}

void CreateSessionForm::creationFailed(const QString &message)
{
    if (!m_submitting)
        return;
    setError(QStringLiteral("submit"),
        message.isEmpty() ? QStringLiteral("Failed to connect to backend server.") : message);
    setSubmitting(false);
}

void CreateSessionForm::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    emit submittingChanged();
}

void CreateSessionForm::setStep(int step)
{
    if (step == m_step)
        return;
    m_step = step;
    emit stepChanged();
}

void CreateSessionForm::setError(const QString &field, const QString &text)
{
    if (m_errors.value(field) == text)
        return;
    if (text.isEmpty())
        m_errors.remove(field);
    else
        m_errors.insert(field, text);
    emit errorsChanged();
}

void CreateSessionForm::setErrors(const QHash<QString, QString> &errors)
{
    if (errors == m_errors)
        return;
    m_errors = errors;
    emit errorsChanged();
}

} // namespace lumivale
