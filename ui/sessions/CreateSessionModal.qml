import QtQuick
import Lumivale.Controls
import Lumivale.Permissions
import Lumivale.Sessions

// The two-step form that creates a session on the portal, over the list.
// Its state belongs to the list, so that the preferences outlive the root.form.
Item {
    id: root

    required property CreateSessionForm form

    signal closed()

    Component.onCompleted: root.form.open()
    Component.onDestruction: root.form.close()

    Rectangle {
        anchors.fill: parent
        color: Theme.veil70
        InputShield {}
    }

    Rectangle {
        id: panel
        anchors.centerIn: parent
        width: Math.min(512, parent.width - 24)
        height: Math.min(parent.height * 0.9, header.height + body.contentHeight + footer.height + 1)
        radius: Theme.radiusLarge
        color: Theme.panelBackground
        border.width: 1
        border.color: Theme.panelBorder
        clip: true
        Accessible.role: Accessible.Dialog
        Accessible.name: qsTr("New Interview Session")

        Item {
            id: header
            width: parent.width
            height: 64
            Rectangle {
                id: stepBadge
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 28; height: 28; radius: 14
                color: Theme.greenSoft
                Text {
                    anchors.centerIn: parent
                    text: root.form.step
                    color: Theme.green
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontMedium
                    font.weight: Font.Bold
                }
            }
            Column {
                anchors { left: stepBadge.right; leftMargin: 10; verticalCenter: parent.verticalCenter }
                Text {
                    text: root.form.step === 1 ? qsTr("New Interview Session") : qsTr("Session Preferences")
                    color: Theme.panelText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontMedium + 2
                    font.weight: Font.Bold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    text: root.form.step === 1 ? qsTr("Enter your target job details") : qsTr("Configure model & AI copilot")
                    color: Theme.panelTextDim
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                }
            }
            IconButton {
                anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                iconName: "x"
                iconColor: Theme.panelTextDim
                tooltip: qsTr("Close")
                onClicked: root.closed()
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.panelBorder }
        }

        Flickable {
            id: body
            anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: footer.top }
            contentHeight: fields.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: fields
                x: 16; y: 16
                width: body.width - 32
                spacing: 14

                Rectangle {
                    visible: root.form.submitError !== ""
                    width: parent.width
                    height: submitText.implicitHeight + 16
                    radius: Theme.radius
                    color: Theme.roseSoft
                    border.width: 1
                    border.color: Theme.rose
                    ErrorText { id: submitText; x: 10; y: 8; width: parent.width - 20; text: root.form.submitError }
                }

                // Step 1
                Column {
                    visible: root.form.step === 1
                    width: parent.width
                    spacing: 14

                    Column {
                        width: parent.width
                        spacing: 6
                        FieldLabel { text: qsTr("Session Type") }
                        Row {
                            width: parent.width
                            spacing: 8
                            Repeater {
                                model: [
                                    { value: "interview", label: qsTr("Interview"), icon: "briefcase" },
                                    { value: "mock", label: qsTr("Mock Interview"), icon: "bot" }
                                ]
                                // Qt 6.4's qmllint does not see this file's ids inside a delegate (the engine does): hence its marks below.
                                delegate: SecondaryButton {
                                    required property var modelData
                                    width: (parent.width - 8) / 2
                                    text: modelData.label
                                    iconName: modelData.icon
                                    checkable: true
                                    checked: root.form.sessionType === modelData.value // qmllint disable unqualified
                                    textColor: checked ? Theme.green : Theme.panelText
                                    lineColor: checked ? Theme.green : Theme.panelBorder
                                    Accessible.role: Accessible.RadioButton
                                    onClicked: root.form.sessionType = modelData.value // qmllint disable unqualified
                                }
                            }
                        }
                    }

                    Column {
                        width: parent.width
                        spacing: 6
                        FieldLabel { text: qsTr("Company Name"); required: true }
                        FormTextField {
                            id: company
                            width: parent.width
                            placeholderText: qsTr("e.g. Google, Stripe, Microsoft")
                            accessibleName: qsTr("Company Name")
                            hasError: root.form.companyError !== ""
                            text: root.form.company
                            onTextEdited: root.form.company = text
                        }
                        ErrorText { width: parent.width; text: root.form.companyError }
                    }

                    Column {
                        width: parent.width
                        spacing: 6
                        Item {
                            width: parent.width
                            height: roleLabel.height
                            FieldLabel { id: roleLabel; text: qsTr("Target Role / Position"); required: true }
                            ErrorText { anchors.right: parent.right; text: root.form.roleError }
                        }
                        FormTextField {
                            width: parent.width
                            placeholderText: qsTr("e.g. Frontend Developer, Data Analyst, Product Manager")
                            accessibleName: qsTr("Target Role / Position")
                            hasError: root.form.roleError !== ""
                            text: root.form.role
                            onTextEdited: root.form.role = text
                        }
                        Flow {
                            width: parent.width
                            spacing: 6
                            Text {
                                text: qsTr("Suggestions:")
                                color: Theme.panelTextDim
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                                height: 20
                                verticalAlignment: Text.AlignVCenter
                            }
                            Repeater {
                                model: root.form.roleSuggestions
                                // Qt 6.4's qmllint does not see this file's ids inside a delegate (the engine does): hence its marks below.
                                delegate: Chip {
                                    required property string modelData
                                    interactive: true
                                    text: modelData
                                    selected: root.form.role.toLowerCase() === modelData.toLowerCase() // qmllint disable unqualified
                                    tone: Theme.green
                                    onClicked: root.form.role = modelData // qmllint disable unqualified
                                }
                            }
                        }
                    }

                    Column {
                        width: parent.width
                        spacing: 6
                        FieldLabel { text: qsTr("Job Description / Requirements"); required: true }
                        FormTextArea {
                            width: parent.width
                            rows: 3
                            placeholderText: qsTr("Paste key responsibilities or requirements...")
                            accessibleName: qsTr("Job Description / Requirements")
                            hasError: root.form.jobDescriptionError !== ""
                            text: root.form.jobDescription
                            onTextChanged: root.form.jobDescription = text
                        }
                        ErrorText { width: parent.width; text: root.form.jobDescriptionError }
                    }

                    Column {
                        width: parent.width
                        spacing: 6
                        FieldLabel { text: qsTr("Job Link"); note: qsTr("(Optional)") }
                        FormTextField {
                            width: parent.width
                            placeholderText: "https://careers.example.com/jobs/senior-engineer"
                            accessibleName: qsTr("Job Link")
                            inputMethodHints: Qt.ImhUrlCharactersOnly
                            text: root.form.jobLink
                            onTextEdited: root.form.jobLink = text
                        }
                    }

                    Column {
                        width: parent.width
                        spacing: 8
                        Row {
                            spacing: 8
                            FieldLabel { text: qsTr("Grounding Context") }
                            Spinner { visible: root.form.loading; color: Theme.green; width: 12; height: 12 }
                            Text {
                                visible: root.form.loading
                                text: qsTr("Syncing web data...")
                                color: Theme.panelTextDim
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                            }
                        }
                        ContextPicker {
                            width: parent.width
                            title: qsTr("Active Resume")
                            choices: root.form.resumes
                            value: root.form.resumeId
                            loading: root.form.loading
                            empty: root.form.resumesEmpty
                            emptyText: qsTr("No resumes found on web profile.")
                            refreshTip: qsTr("Refresh resumes list")
                            manageTip: qsTr("Manage resumes on web dashboard")
                            onPicked: (value) => root.form.resumeId = value
                            onRefresh: root.form.refreshLists()
                            onManage: root.form.manageResumes()
                        }
                        ContextPicker {
                            width: parent.width
                            title: qsTr("Context Document")
                            choices: root.form.documents
                            value: root.form.documentId
                            loading: root.form.loading
                            empty: root.form.documentsEmpty
                            emptyText: qsTr("No custom docs found on web profile.")
                            refreshTip: qsTr("Refresh documents list")
                            manageTip: qsTr("Manage documents on web dashboard")
                            onPicked: (value) => root.form.documentId = value
                            onRefresh: root.form.refreshLists()
                            onManage: root.form.manageDocuments()
                        }
                    }
                }

                // Step 2
                Column {
                    visible: root.form.step === 2
                    width: parent.width
                    spacing: 14

                    Column {
                        width: parent.width
                        spacing: 6
                        FieldLabel { text: qsTr("Language"); note: qsTr("Audio recognition") }
                        ChoicePicker {
                            width: parent.width
                            model: root.form.languages
                            value: root.form.language
                            accessibleName: qsTr("Language")
                            onPicked: (value) => root.form.language = value
                        }
                    }
                    Column {
                        width: parent.width
                        spacing: 6
                        FieldLabel { text: qsTr("AI Model"); note: qsTr("Speed and answer style") }
                        ChoicePicker {
                            width: parent.width
                            model: root.form.models
                            value: root.form.model
                            accessibleName: qsTr("AI Model")
                            onPicked: (value) => root.form.model = value
                        }
                    }
                    Column {
                        width: parent.width
                        spacing: 6
                        Item {
                            width: parent.width
                            height: instructionsLabel.height
                            FieldLabel { id: instructionsLabel; text: qsTr("Custom AI Instructions") }
                            SecondaryButton {
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                implicitHeight: 22
                                lineColor: "transparent"
                                textColor: Theme.green
                                text: root.form.instructionsShown ? qsTr("Hide") : qsTr("+ Add")
                                tooltip: root.form.instructionsShown ? qsTr("Hide the instructions") : qsTr("Add instructions for the AI")
                                onClicked: root.form.instructionsShown = !root.form.instructionsShown
                            }
                        }
                        FormTextArea {
                            visible: root.form.instructionsShown
                            width: parent.width
                            rows: 2
                            placeholderText: qsTr("e.g. Focus on concise 3-bullet STAR answers with high technical depth.")
                            accessibleName: qsTr("Custom AI Instructions")
                            text: root.form.customInstructions
                            onTextChanged: root.form.customInstructions = text
                        }
                    }
                    CheckOption {
                        id: saveBox
                        width: parent.width
                        checked: root.form.saveTranscript
                        onToggled: root.form.saveTranscript = checked
                        text: qsTr("Save call transcripts and AI answers in history")
                        labelHeight: saveLabel.implicitHeight
                        Text {
                            id: saveLabel
                            x: saveBox.labelInset
                            width: saveBox.width - saveBox.labelInset
                            anchors.verticalCenter: parent.verticalCenter
                            text: saveBox.text
                            color: Theme.panelText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
        ScrollHandle { flickable: body }

        Item {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width
            height: 64
            Rectangle { width: parent.width; height: 1; color: Theme.panelBorder }
            SecondaryButton {
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                text: root.form.step === 1 ? qsTr("Cancel") : qsTr("Back")
                textColor: Theme.panelText
                lineColor: Theme.panelBorder
                tooltip: root.form.step === 1 ? qsTr("Close the form") : qsTr("Back to the job details")
                onClicked: root.form.step === 1 ? root.closed() : root.form.back()
            }
            PrimaryButton {
                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                text: root.form.step === 1 ? qsTr("Next: Preferences") : qsTr("Create Session")
                iconName: root.form.step === 1 ? "arrow-right" : "plus"
                busy: root.form.submitting
                busyText: qsTr("Creating...")
                tooltip: root.form.step === 1 ? qsTr("Check the details and go on") : qsTr("Create the session and launch it")
                onClicked: root.form.step === 1 ? root.form.next() : root.form.submit()
            }
        }
    }
}
