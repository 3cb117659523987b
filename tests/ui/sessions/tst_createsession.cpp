#include "tests/support/LogCapture.h"
#include "tests/support/ScreenServices.h"
#include "ui/sessions/CreateSessionForm.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace lumivale;

namespace {

QStringList labels(QAbstractItemModel *model)
{
    QStringList list;
    for (int row = 0; row < model->rowCount(); ++row)
        list.append(model->index(row, 0).data(ChoiceListModel::LabelRole).toString());
    return list;
}

RecordingHttpServer::Response portalAnswer(const RecordingHttpServer::Request &request)
{
    if (request.target == "/api/resumes")
        return {
            200,
            R"({"resumes":[{"id":"r1","file_name":"cv.pdf"},{"id":"r2","title":"Main CV","is_active":true},{"id":"r3"}]})"
        };
    if (request.target == "/api/documents")
        return { 200, R"({"documents":[{"id":"d1","title":"Notes","category":"Prep"},{"id":"d2"}]})" };
    return { 201, R"({"session_id":"s9"})" };
}

} // namespace

class CreateSessionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenServices> m_services;
    std::unique_ptr<CreateSessionForm> m_form;

    void openForm()
    {
        m_form->setProperty("api", QVariant::fromValue(&m_services->api));
        m_form->setProperty("windowManager", QVariant::fromValue(&m_services->windowManager));
        m_form->setProperty("token", QStringLiteral("T"));
        m_form->open();
        QTRY_VERIFY(!m_form->loading());
    }

    void fillStepOne()
    {
        m_form->setCompany(QStringLiteral("  Acme "));
        m_form->setRole(QStringLiteral("Backend Developer"));
        m_form->setJobDescription(QStringLiteral(" Build APIs "));
        m_form->next();
        QCOMPARE(m_form->step(), 2);
    }

private slots:
    void init()
    {
        m_services = std::make_unique<ScreenServices>();
        m_services->portal.respondWith(portalAnswer);
        m_form = std::make_unique<CreateSessionForm>();
    }
    void cleanup()
    {
        m_form.reset();
        m_services.reset();
    }

    void stepOneValidation_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("errors"); // company, role, job description
        const QString needed = QStringLiteral("Job description is required");
        QTest::newRow("all blank") << " "
                                   << ""
                                   << "  "
                                   << QStringList { "Company name is required",
                                          "Target role is required (e.g. Frontend Developer)", needed };
        QTest::newRow("four characters")
            << "Acme"
            << "Dev"
            << " abcd " << QStringList { "", "", "Job description must be at least 5 characters" };
        QTest::newRow("five characters pass") << "Acme"
                                              << "Dev"
                                              << "abcde" << QStringList { "", "", "" };
    }

    void stepOneValidation()
    {
        QFETCH(QString, company);
        QFETCH(QString, role);
        QFETCH(QString, description);
        QFETCH(QStringList, errors);
        m_form->setCompany(company);
        m_form->setRole(role);
        m_form->setJobDescription(description);
        m_form->next();
        QCOMPARE((QStringList { m_form->companyError(), m_form->roleError(), m_form->jobDescriptionError() }),
            errors);
        QCOMPARE(m_form->step(), errors.join(QString()).isEmpty() ? 2 : 1);
    }

    void typingAndChipsClearTheirErrors()
    {
        m_form->next();
        m_form->setCompany(QStringLiteral("A"));
        QCOMPARE(m_form->companyError(), QString());
        QVERIFY(!m_form->roleError().isEmpty());
        m_form->setRole(QStringLiteral("data analyst"));
        QCOMPARE(m_form->roleError(), QString());
        QVERIFY(m_form->isChosenRole(QStringLiteral("Data Analyst")));
        QVERIFY(!m_form->isChosenRole(QStringLiteral("Product Manager")));
        QVERIFY(!m_form->jobDescriptionError().isEmpty());
    }

    void listsLoadTogetherWithTheirPreselection()
    {
        openForm();
        QCOMPARE(m_services->requestsTo("GET", "/api/resumes"), 1);
        QCOMPARE(m_services->requestsTo("GET", "/api/documents"), 1);
        QCOMPARE(labels(m_form->resumes()),
            (QStringList { "None / Auto-detect", "cv.pdf", "Main CV (Active)", "Resume" }));
        QCOMPARE(
            labels(m_form->documents()), (QStringList { "None / General prep", "Notes (Prep)", "Document" }));
        QCOMPARE(m_form->property("resumeId").toString(), QStringLiteral("r2"));
        QCOMPARE(m_form->property("documentId").toString(), QStringLiteral("d1"));

        // A refresh puts the choices back.
        m_form->setProperty("resumeId", QString());
        m_form->setProperty("documentId", QStringLiteral("d2"));
        m_form->refreshLists();
        QVERIFY(m_form->loading());
        QTRY_VERIFY(!m_form->loading());
        QCOMPARE(m_form->property("resumeId").toString(), QStringLiteral("r2"));
        QCOMPARE(m_form->property("documentId").toString(), QStringLiteral("d1"));
    }

    void failedListsLeaveEmptyPickers()
    {
        m_services->portal.respondWith(503, "{}");
        LogCapture log;
        openForm();
        QVERIFY(m_form->resumesEmpty());
        QVERIFY(m_form->documentsEmpty());
        QVERIFY(log.mentions(QStringLiteral("[Desktop Modal] /api/resumes responded with status 503")));
    }

    void reopeningEmptiesTheJobButKeepsThePreferences()
    {
        openForm();
        fillStepOne();
        m_form->setProperty("language", QStringLiteral("German"));
        m_form->setProperty("saveTranscript", false);
        m_form->open();
        QCOMPARE(m_form->step(), 1);
        QCOMPARE(m_form->company(), QString());
        QCOMPARE(m_form->property("language").toString(), QStringLiteral("German"));
        QCOMPARE(m_form->property("saveTranscript").toBool(), false);
    }

    void createsWithTheExactFieldsAndStartsTheSession()
    {
        openForm();
        fillStepOne();
        m_form->setProperty("sessionType", QStringLiteral("mock"));
        m_form->setProperty("jobLink", QStringLiteral(" https://jobs.example/1 "));
        m_form->setProperty("customInstructions", QStringLiteral(" Be brief "));
        m_form->setProperty("instructionsShown", false); // a hidden text is still sent
        m_form->setProperty("model", QStringLiteral("chatgpt"));
        QSignalSpy created(m_form.get(), &CreateSessionForm::created);
        m_form->submit();
        QVERIFY(m_form->submitting());
        QVERIFY(created.wait());
        QVERIFY(!m_form->submitting());

        const RecordingHttpServer::Request &request = m_services->portal.requests().last();
        QCOMPARE(request.target, QByteArray("/api/sessions"));
        QCOMPARE(request.header("authorization"), QByteArray("Bearer T"));
        QCOMPARE(request.body,
            QByteArray(
                R"({"session_type":"mock","company_name":"Acme","role":"Backend Developer",)"
                R"("job_link":"https://jobs.example/1","job_description":"Build APIs","resume_id":"r2",)"
                R"("document_id":"d1","language":"English","model":"chatgpt","ai_instructions":"Be brief",)"
                R"("auto_generate":false,"save_transcript":true})"));

        QCOMPARE(created.first().at(0), QVariant("s9"));
        const QVariantMap record = created.first().at(1).toMap();
        QCOMPARE(record.value("title"), QVariant("Acme - Backend Developer"));
        QCOMPARE(record.value("mode"), QVariant("mock"));
        QCOMPARE(record.value("duration_seconds"), QVariant(0));
        QCOMPARE(record.value("resume_id"), QVariant("r2"));
    }

    void withNothingChosenTheIdsAreNull()
    {
        m_services->portal.respondWith(200, R"({"id":"s1","resumes":[],"documents":[]})");
        openForm();
        fillStepOne();
        QSignalSpy created(m_form.get(), &CreateSessionForm::created);
        m_form->submit();
        QVERIFY(created.wait());
        const QJsonObject body = QJsonDocument::fromJson(m_services->portal.requests().last().body).object();
        QVERIFY(body.value("resume_id").isNull());
        QVERIFY(body.value("document_id").isNull());
    }

    void creationFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error"); // empty: the failure's own message
        QTest::newRow("refused") << 500 << QByteArray("boom")
                                 << "Could not create session. Please make sure the service is running.";
        QTest::newRow("unreadable") << 200 << QByteArray("oops") << "";
        QTest::newRow("no id") << 200 << QByteArray(R"({"ok":true})") << "";
    }

    void creationFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        m_services->portal.respondWith(status, body);
        m_form->setProperty("api", QVariant::fromValue(&m_services->api));
        fillStepOne();
        QSignalSpy created(m_form.get(), &CreateSessionForm::created);
        QSignalSpy errors(m_form.get(), &CreateSessionForm::errorsChanged);
        LogCapture log;
        m_form->submit();
        QTRY_VERIFY(!m_form->submitting());
        if (QByteArray(QTest::currentDataTag()) == "no id") {
            QCOMPARE(created.size(), 1);
            QCOMPARE(created.first().at(0), QVariant(QString()));
            QCOMPARE(m_form->submitError(), QString());
            return;
        }
        QCOMPARE(created.size(), 0);
        QVERIFY(errors.size() > 0);
        if (error.isEmpty())
            QVERIFY(!m_form->submitError().isEmpty()); // the failure's own message
        else
            QCOMPARE(m_form->submitError(), error);
        QCOMPARE(m_form->company(), QStringLiteral("  Acme ")); // the entered values stay
    }

    void manageOpensTheDashboardPages()
    {
        openForm();
        m_services->commands.replies.insert(QStringLiteral("open_browser"), CommandReply(QJsonValue()));
        m_form->manageResumes();
        m_form->manageDocuments();
        QCOMPARE(m_services->commands.calls.size(), 2);
        QCOMPARE(m_services->commands.calls[0].second.value("url").toString(),
            m_services->portal.url().toString() + "/dashboard/resumes");
        QCOMPARE(m_services->commands.calls[1].second.value("url").toString(),
            m_services->portal.url().toString() + "/dashboard/documents");
    }
};

QTEST_MAIN(CreateSessionTest)
#include "tst_createsession.moc"
