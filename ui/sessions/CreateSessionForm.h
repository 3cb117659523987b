#pragma once

#include "client/api/ApiClient.h"
#include "client/bridge/WindowManager.h"
#include "ui/models/ChoiceListModel.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace lumivale {

// The two-step creation form: its fields, validation, the resume and
// document pickers (loaded together), and the creation request.
class CreateSessionForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(lumivale::ApiClient *api MEMBER m_api NOTIFY servicesChanged)
    Q_PROPERTY(lumivale::WindowManager *windowManager MEMBER m_windowManager NOTIFY servicesChanged)
    // The held token; empty: the stored one.
    Q_PROPERTY(QString token MEMBER m_token NOTIFY tokenChanged)
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(QString sessionType MEMBER m_sessionType NOTIFY fieldsChanged)
    Q_PROPERTY(QString company READ company WRITE setCompany NOTIFY fieldsChanged)
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY fieldsChanged)
    Q_PROPERTY(QString jobDescription READ jobDescription WRITE setJobDescription NOTIFY fieldsChanged)
    Q_PROPERTY(QString jobLink MEMBER m_jobLink NOTIFY fieldsChanged)
    Q_PROPERTY(QString language MEMBER m_language NOTIFY fieldsChanged)
    Q_PROPERTY(QString model MEMBER m_model NOTIFY fieldsChanged)
    Q_PROPERTY(QString customInstructions MEMBER m_customInstructions NOTIFY fieldsChanged)
    Q_PROPERTY(bool instructionsShown MEMBER m_instructionsShown NOTIFY fieldsChanged)
    Q_PROPERTY(bool saveTranscript MEMBER m_saveTranscript NOTIFY fieldsChanged)
    Q_PROPERTY(QString resumeId MEMBER m_resumeId NOTIFY fieldsChanged)
    Q_PROPERTY(QString documentId MEMBER m_documentId NOTIFY fieldsChanged)
    Q_PROPERTY(QAbstractItemModel *resumes READ resumes CONSTANT)
    Q_PROPERTY(QAbstractItemModel *documents READ documents CONSTANT)
    Q_PROPERTY(bool resumesEmpty READ resumesEmpty NOTIFY listsChanged)
    Q_PROPERTY(bool documentsEmpty READ documentsEmpty NOTIFY listsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    Q_PROPERTY(QString companyError READ companyError NOTIFY errorsChanged)
    Q_PROPERTY(QString roleError READ roleError NOTIFY errorsChanged)
    Q_PROPERTY(QString jobDescriptionError READ jobDescriptionError NOTIFY errorsChanged)
    Q_PROPERTY(QString submitError READ submitError NOTIFY errorsChanged)
    Q_PROPERTY(QStringList roleSuggestions READ roleSuggestions CONSTANT)
    Q_PROPERTY(QAbstractItemModel *languages READ languages CONSTANT)
    Q_PROPERTY(QAbstractItemModel *models READ models CONSTANT)
public:
    explicit CreateSessionForm(QObject *parent = nullptr);

    int step() const { return m_step; }
    QString company() const { return m_company; }
    void setCompany(const QString &text);
    QString role() const { return m_role; }
    void setRole(const QString &text);
    QString jobDescription() const { return m_jobDescription; }
    void setJobDescription(const QString &text);
    QAbstractItemModel *resumes() { return &m_resumes; }
    QAbstractItemModel *documents() { return &m_documents; }
    // Only the "None" choice is left.
    bool resumesEmpty() const { return m_resumes.rowCount() <= 1; }
    bool documentsEmpty() const { return m_documents.rowCount() <= 1; }
    bool loading() const { return m_pendingLists > 0; }
    bool submitting() const { return m_submitting; }
    QString companyError() const { return m_errors.value(QStringLiteral("company")); }
    QString roleError() const { return m_errors.value(QStringLiteral("role")); }
    QString jobDescriptionError() const { return m_errors.value(QStringLiteral("jobDescription")); }
    QString submitError() const { return m_errors.value(QStringLiteral("submit")); }
    QStringList roleSuggestions() const;
    QAbstractItemModel *languages() { return &m_languages; }
    QAbstractItemModel *models() { return &m_models; }

    // Each time the form is shown: step 1 with the job's fields emptied,
    // the preferences kept, and the pickers loaded afresh.
    Q_INVOKABLE void open();
    // The form is closed: a creation still on its way no longer starts a session.
    Q_INVOKABLE void close();
    Q_INVOKABLE void refreshLists();
    Q_INVOKABLE void manageResumes();
    Q_INVOKABLE void manageDocuments();
    Q_INVOKABLE bool isChosenRole(const QString &suggestion) const;
    // "Next: Preferences"
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    // "Create Session"
    Q_INVOKABLE void submit();

    // The request's fields as the portal receives them.
    QVariantMap creationFields() const;

signals:
    void servicesChanged();
    void tokenChanged();
    void stepChanged();
    void fieldsChanged();
    void listsChanged();
    void loadingChanged();
    void submittingChanged();
    void errorsChanged();
    // The form closes: the list reloads and, when sessionId is not empty, starts it.
    void created(const QString &sessionId, const QVariantMap &record);

private:
    void setStep(int step);
    void setError(const QString &field, const QString &text);
    void setErrors(const QHash<QString, QString> &errors);
    void listAnswered();
    void resumesArrived(const QVariantList &resumes, const QString &preselectedId);
    void documentsArrived(const QVariantList &documents, const QString &preselectedId);
    void creationAnswered(const QString &sessionId);
    void creationFailed(const QString &message);
    void setSubmitting(bool submitting);
    void openDashboardPage(const QString &path);

    ApiClient *m_api = nullptr;
    WindowManager *m_windowManager = nullptr;
    QString m_token;
    int m_step = 1;
    QString m_sessionType = QStringLiteral("interview");
    QString m_company;
    QString m_role;
    QString m_jobDescription;
    QString m_jobLink;
    QString m_language = QStringLiteral("English");
    QString m_model = QStringLiteral("gemini");
    QString m_customInstructions;
    bool m_instructionsShown = false;
    bool m_saveTranscript = true;
    QString m_resumeId;
    QString m_documentId;
    ChoiceListModel m_resumes;
    ChoiceListModel m_documents;
    ChoiceListModel m_languages;
    ChoiceListModel m_models;
    int m_pendingLists = 0;
    bool m_submitting = false;
    QHash<QString, QString> m_errors;
};

} // namespace lumivale
