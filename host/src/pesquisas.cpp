/*
 * Loads a separate module by name and reaches four lookup dialogs through one resolved entry
 * point. That entry point fills the caller's buffer with the result as text and returns 1 when the
 * result was accepted. adicionarMenuPesquisas turns each dialog into a menu item whose result goes
 * to the status bar. demonstrarPesquisas drives the same dialogs with synthetic key events. The
 * entry point returns only once its modal dialog closes, so the demonstration arms a polling timer
 * before each call; running inside the dialog's own event loop, that timer types the search, takes
 * the screenshot and closes the dialog.
 */
#include "pesquisas.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextStream>
#include <QTimer>
#include <functional>

#include <QAbstractButton>

namespace korva::host {

namespace {

constexpr const char* kModulo = "korva_pesquisas";

// Keys go to the focused control through the application, as the keyboard delivers them.
void tecla(QWidget* janela, int codigo, const QString& texto = {}) {
    QWidget* alvo = janela->focusWidget() ? janela->focusWidget() : janela;
    QKeyEvent pressionada(QEvent::KeyPress, codigo, Qt::NoModifier, texto);
    QCoreApplication::sendEvent(alvo, &pressionada);
    // The release goes only while this dialog is still the active modal one, since the press, such
    // as Return accepting a row, may have closed it; processEvents then lets the dialog react
    // before the next key.
    if (QApplication::activeModalWidget() == janela) {
        QKeyEvent solta(QEvent::KeyRelease, codigo, Qt::NoModifier, texto);
        QCoreApplication::sendEvent(janela->focusWidget() ? janela->focusWidget() : janela, &solta);
    }
    QApplication::processEvents();
}

void digitar(QWidget* janela, const QString& texto) {
    // Each character is sent as the key code of its upper case with the character itself as text,
    // so 'b' becomes Qt::Key_B with text "b".
    for (const QChar c : texto) {
        tecla(janela, c.toUpper().unicode(), QString(c));
    }
}

// Finds a descendant by object name; the result is null when the dialog has no such control, and
// every step checks it before use.
QWidget* filho(QWidget* janela, const char* nome) {
    return janela->findChild<QWidget*>(QString::fromLatin1(nome));
}

// One step of the demonstration: which dialog to open (1 to 4), the text typed once it shows, and
// the actions that follow.
struct Passo {
    int qual;
    QString busca;
    // Runs on the shown dialog after the search has been typed; ends with the key that closes it.
    std::function<void(QWidget*, const std::function<void()>& foto)> agir;
};

}  // namespace

// When the load fails or the symbol is missing, abrir_ stays null, so disponivel is false and
// abrir returns an error text without opening anything.
Pesquisas::Pesquisas(const QString& folder) : library_(QDir(folder).filePath(QString::fromLatin1(kModulo))) {
    if (library_.load()) {
        abrir_ = reinterpret_cast<Abrir>(library_.resolve("KorvaAbrirPesquisa"));
    }
}

Pesquisas::~Pesquisas() {
    if (library_.isLoaded()) {
        library_.unload();
    }
}

// Numbers outside 1 to 4 give an empty title.
QString Pesquisas::titulo(int qual) {
    switch (qual) {
        case 1:
            return QStringLiteral("Produtos por palavra (TF_PesquisaGlobal)");
        case 2:
            return QStringLiteral("Produtos por coluna (TF_PesquisaGlobal2)");
        case 3:
            return QStringLiteral("Caixas (TF_PesquisaGlobal5)");
        case 4:
            return QStringLiteral("Contas contábeis, várias (TF_PesquisaGlobal5Report)");
        default:
            return {};
    }
}

QString Pesquisas::abrir(int qual, bool* aceito) {
    if (!abrir_) {
        return QStringLiteral("korva_pesquisas não foi carregado");
    }
    // The buffer is zero-filled and its size is passed to the module; the text read back ends at
    // the first zero byte.
    QByteArray saida(4096, '\0');
    const int resultado = abrir_(qual, saida.data(), static_cast<int>(saida.size()));
    if (aceito) {
        *aceito = resultado == 1;
    }
    return QString::fromUtf8(saida.constData());
}

void adicionarMenuPesquisas(QMainWindow& janela, Pesquisas& pesquisas) {
    QMenu* menu = janela.menuBar()->addMenu(QStringLiteral("Pesquisas"));
    menu->setObjectName(QStringLiteral("menuPesquisas"));
    // The whole menu is disabled when the module is missing, so no item can call into it.
    menu->setEnabled(pesquisas.disponivel());
    for (int qual = 1; qual <= 4; ++qual) {
        QAction* item = menu->addAction(Pesquisas::titulo(qual));
        item->setObjectName(QStringLiteral("actPesquisa%1").arg(qual));
        // The window and pesquisas are captured by reference; in run both are locals that outlive
        // the menu's use.
        QObject::connect(item, &QAction::triggered, &janela, [&janela, &pesquisas, qual] {
            bool aceito = false;
            const QString resultado = pesquisas.abrir(qual, &aceito);
            // E.g. "Caixas (TF_PesquisaGlobal5): devolveu <text>", or "cancelada:" in place of
            // "devolveu" when the dialog was not accepted.
            janela.statusBar()->showMessage(
                QStringLiteral("%1: %2 %3")
                    .arg(Pesquisas::titulo(qual),
                         aceito ? QStringLiteral("devolveu") : QStringLiteral("cancelada:"), resultado));
        });
    }
}

int demonstrarPesquisas(Pesquisas& pesquisas, const QString& pasta) {
    QDir().mkpath(pasta);
    // Return is sent with "\r" as its text, as a keyboard delivers it.
    const auto enter = [](QWidget* janela) { tecla(janela, Qt::Key_Return, QStringLiteral("\r")); };
    const std::vector<Passo> passos = {
        {1, QStringLiteral("bovina"),
         [&](QWidget* janela, const std::function<void()>& foto) {
             enter(janela);  // searches and moves to the grid
             foto();
             enter(janela);  // accepts the first row
         }},
        {2, QStringLiteral("congelado"),
         [&](QWidget* janela, const std::function<void()>& foto) {
             enter(janela);
             tecla(janela, Qt::Key_Down);
             foto();
             enter(janela);
         }},
        {3, QStringLiteral("1000000001"),
         [&](QWidget* janela, const std::function<void()>& foto) {
             foto();         // every box, in box-number order, and the number typed
             enter(janela);  // "=": one box found, accepted at once
         }},
        {4, QStringLiteral("estoque"),
         [&](QWidget* janela, const std::function<void()>& foto) {
             enter(janela);
             if (auto* inativos = qobject_cast<QAbstractButton*>(filho(janela, "chkInativos"))) {
                 inativos->click();  // active and inactive accounts; the inactive one in red
             }
             if (auto* todos = qobject_cast<QAbstractButton*>(filho(janela, "b_SelecionarTodos"))) {
                 todos->click();
             }
             foto();
             if (QWidget* grade = filho(janela, "cxGrid1")) {
                 grade->setFocus();
             }
             enter(janela);
         }},
    };

    // pesquisas.txt is truncated on each run and gets one line per dialog.
    QFile resumo(QDir(pasta).filePath(QStringLiteral("pesquisas.txt")));
    resumo.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    QTextStream linhas(&resumo);
    int falhas = 0;
    for (const Passo& passo : passos) {
        bool mostrado = false;
        // Each step gets a fresh timer polling every 50 ms; it fires inside the modal event loop
        // that abrir below starts.
        QTimer vigia;
        vigia.setInterval(50);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            QWidget* janela = QApplication::activeModalWidget();
            // Only a modal window whose name starts with F_PesquisaGlobal is acted on; with any
            // other modal window or none, the timer waits for the next tick.
            if (!janela || !janela->objectName().startsWith(QStringLiteral("F_PesquisaGlobal"))) {
                return;
            }
            // Stopped before acting, so the key events and processEvents calls below cannot
            // re-enter this handler for the same dialog.
            vigia.stop();
            mostrado = true;
            janela->activateWindow();
            QApplication::processEvents();
            digitar(janela, passo.busca);
            const QString arquivo = QDir(pasta).filePath(QStringLiteral("pesquisa_%1.png").arg(passo.qual));
            // foto lets each step take its screenshot at its own moment; processEvents first lets
            // the typed search repaint.
            passo.agir(janela, [janela, arquivo] {
                QApplication::processEvents();
                janela->grab().save(arquivo);
            });
            if (QApplication::activeModalWidget() == janela) {
                tecla(janela, Qt::Key_Escape);  // nothing else closed it
            }
        });
        vigia.start();
        bool aceito = false;
        // Blocks until the dialog closes; the timer above is what closes it.
        const QString resultado = pesquisas.abrir(passo.qual, &aceito);
        vigia.stop();
        // A dialog that was never recognized counts as a failure even though abrir returned; e.g.
        // with the module missing, abrir returns at once each time and the result is 4 failures
        // for 4 steps.
        falhas += mostrado ? 0 : 1;
        linhas << Pesquisas::titulo(passo.qual) << ": " << (aceito ? "devolveu " : "cancelada ") << resultado
               << "\n";
    }
    return falhas;
}

}  // namespace korva::host
