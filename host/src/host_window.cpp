/*
 * Builds the host's main window from a session and a loaded plug-in. A form at the top shows the
 * session's database, user, company and language and the plug-in's file, and a row of buttons
 * below calls into the plug-in. The label query buttons are enabled only when the plug-in resolved
 * Ex_F_ConsultaEtiqueta. The failure buttons are enabled only when the failure demo entry point
 * was found. The window keeps only a reference to the plug-in, so the plug-in must outlive it; the
 * session is read here once and not kept.
 */
#include "host_window.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "host_session.h"
#include "korva/errors/demo_falhas.h"
#include "plugin.h"

namespace korva::host {

HostWindow::HostWindow(HostSession& session, Plugin& plugin, std::optional<int> language) : plugin_(plugin) {
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(QStringLiteral("KORVA"));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* details = new QFormLayout;
    details->addRow(tr("Database:"), new QLabel(session.databaseShown()));
    details->addRow(tr("User:"), new QLabel(session.userName()));
    details->addRow(tr("Company:"), new QLabel(QString::number(session.company())));
    // Without a language option the label shows 1; writeHandover then writes no LANGUAGE row.
    details->addRow(tr("Language:"), new QLabel(language ? QString::number(*language) : QStringLiteral("1")));
    details->addRow(tr("Plug-in:"), new QLabel(plugin.fileName()));
    layout->addLayout(details);

    auto* buttons = new QHBoxLayout;
    auto* modal = new QPushButton(tr("Label query (modal)"));
    // Object names give each button a fixed name for findChild lookups that does not change with
    // the translated caption.
    modal->setObjectName(QStringLiteral("btnConsultaModal"));
    auto* modeless = new QPushButton(tr("Label query (modeless)"));
    modeless->setObjectName(QStringLiteral("btnConsultaNaoModal"));
    auto* quit = new QPushButton(tr("Quit"));
    quit->setObjectName(QStringLiteral("btnSair"));
    // When the plug-in lacks the label query export, both buttons are disabled and carry a tooltip
    // naming the missing export.
    for (QPushButton* button : {modal, modeless}) {
        button->setEnabled(plugin.hasLabelQuery());
        if (!plugin.hasLabelQuery()) {
            button->setToolTip(tr("The plug-in does not export Ex_F_ConsultaEtiqueta"));
        }
        buttons->addWidget(button);
    }
    // The exception translator, seen as an operator meets it.
    auto* ordinary = new QPushButton(tr("Ordinary failure"));
    ordinary->setObjectName(QStringLiteral("btnFalhaComum"));
    ordinary->setToolTip(tr("A statement the server refuses, shown in the plug-in's error box"));
    auto* accounting = new QPushButton(tr("Accounting failure"));
    accounting->setObjectName(QStringLiteral("btnFalhaContabil"));
    accounting->setToolTip(
        tr("The online posting check refuses the company's entries: the plug-in's "
           "accounting inconsistency report"));
    // These two depend only on the failure demo function being resolved, which the plug-in looks
    // up among its dependencies.
    for (QPushButton* button : {ordinary, accounting}) {
        button->setEnabled(plugin.hasFailureDemo());
        buttons->addWidget(button);
    }
    // The lambdas reach the plug-in through plugin_, and the window is the context object, so each
    // connection ends with the window.
    connect(ordinary, &QPushButton::clicked, this,
            [this] { plugin_.provokeFailure(KORVA_DEMO_FALHA_COMUM); });
    connect(accounting, &QPushButton::clicked, this,
            [this] { plugin_.provokeFailure(KORVA_DEMO_FALHA_CONTABIL); });
    // The stretch pushes Quit to the far right, apart from the plug-in's buttons.
    buttons->addStretch();
    buttons->addWidget(quit);
    layout->addLayout(buttons);
    setCentralWidget(central);

    connect(modal, &QPushButton::clicked, this, [this] { plugin_.openLabelQuery(true); });
    connect(modeless, &QPushButton::clicked, this, [this] { plugin_.openLabelQuery(false); });
    // Quit only closes this window; run closes the plug-in's other windows and tears it down once
    // the event loop has returned.
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
}

}  // namespace korva::host
