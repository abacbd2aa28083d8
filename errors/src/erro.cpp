/*
 * Holds the error box and the handler that feeds it. instalarTradutor registers a handler that
 * passes each exception to F_Erro's Translate, or to the platform's default display while F_Erro
 * is null; criarF_Erro and liberarF_Erro make and free that instance. Translate sends a message
 * that contains the accounting mark to caminhoContabil, which records the inconsistencies, shows
 * the report when it has rows and clears the work table. Any other message goes through
 * caminhoComum, which asks the database for readable wording and shows it modally.
 * sMensagemTecnica, set on that path, is copied to the clipboard with the shown text.
 */
#include "korva/errors/erro.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>
#include <exception>
#include <stdexcept>

#include "imagens.h"
#include "korva/data/query.h"
#include "korva/errors/inconsistencia_contabil.h"
#include "korva/errors/sql_erros.h"
#include "korva/library/data_module.h"
#include "korva/platform/application.h"
#include "korva/platform/colors.h"
#include "korva/platform/guard.h"

namespace korva::errors {

TF_Erro* F_Erro = nullptr;

namespace {

const QString kTituloExibida = QStringLiteral("****** Mensagem Exibida ******");
const QString kTituloTecnica = QStringLiteral("****** Mensagem Técnica ******");
// The line ending used for every line of the clipboard text.
const QString kFimDeLinha = QStringLiteral("\r\n");

QFont msSansSerif(bool negrito) {
    QFont fonte(QStringLiteral("MS Sans Serif"));
    fonte.setPixelSize(11);  // 8 point at 96 pixels per inch
    fonte.setBold(negrito);
    return fonte;
}

// All three text roles are set, so the colour holds whichever role the control's style paints its
// text with.
void corDoTexto(QWidget* controle, const QColor& cor) {
    QPalette paleta = controle->palette();
    paleta.setColor(QPalette::WindowText, cor);
    paleta.setColor(QPalette::ButtonText, cor);
    paleta.setColor(QPalette::Text, cor);
    controle->setPalette(paleta);
}

// Every line break of a text as CR LF.
QString comQuebrasCRLF(QString texto) {
    // CR LF first becomes LF, then any lone CR becomes LF, so the last replace makes every break
    // CR LF without doubling. "a\r\nb\rc" becomes "a\r\nb\r\nc".
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texto.replace(QLatin1Char('\n'), kFimDeLinha);
}

// Runs a statement that returns no rows on "Data_Base"; the query goes with the call.
void executarBloco(const char* bloco) {
    // The query is destroyed when the function returns or when ExecSQL throws.
    data::TQuery query(library::kDatabaseName);
    query.SQL().Add(bloco);
    query.ExecSQL();
}

}  // namespace

TF_Erro::TF_Erro(QWidget* owner) : platform::Form(owner) {
    setObjectName(QStringLiteral("F_Erro"));
    // The window is frameless; the frame the user sees is drawn into Image1's background.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Mensagem"));
    setFixedSize(479, 208);
    setFont(msSansSerif(false));
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, platform::kWhite);
    setPalette(paleta);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 479, 208);
    // Image1 covers the whole form and is created first, so the widgets created after it sit above
    // it.
    Image1->setPixmap(imagens::fundoErro(size()));

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setAttribute(Qt::WA_TranslucentBackground);
    // The icon is drawn at the label's own 53 by 57 size.
    Image2->setPixmap(imagens::iconeErro(Image2->size()));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setFont(msSansSerif(false));
    QPalette memo = Memo1->palette();
    memo.setColor(QPalette::Base, platform::kWhite);
    memo.setColor(QPalette::Text, platform::kNavy);
    Memo1->setPalette(memo);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);  // a speed button never takes the focus
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setFont(msSansSerif(true));
    corDoTexto(SpeedButton1, platform::kNavy);
    platform::connectGuarded(SpeedButton1, &QToolButton::clicked, this, &TF_Erro::SpeedButton1Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    platform::connectGuarded(Copiarinformaestcnicas1, &QAction::triggered, this,
                             &TF_Erro::Copiarinformaestcnicas1Click);
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    // Return triggers Fechar1, which closes the box just as the OK button does.
    Fechar1->setShortcut(QKeySequence(Qt::Key_Return));
    platform::connectGuarded(Fechar1, &QAction::triggered, this, &TF_Erro::SpeedButton1Click);
    bindMenuShortcut(Fechar1);
    setPopupMenu(Memo1, PopupMenu1);

    // Memo1 takes the focus because SpeedButton1 never does.
    Memo1->setFocus();
}

void TF_Erro::SpeedButton1Click() {
    setModalResult(platform::mrOk);
}

QString TF_Erro::informacoesTecnicas() const {
    // Each entry ends with CR LF. The empty entry leaves a blank line between the shown section
    // and the technical one.
    const QString entradas[] = {kTituloExibida, Memo1->toPlainText(), QString(), kTituloTecnica,
                                sMensagemTecnica};
    QString texto;
    for (const QString& entrada : entradas) {
        texto += comQuebrasCRLF(entrada) + kFimDeLinha;
    }
    return texto;
}

void TF_Erro::Copiarinformaestcnicas1Click() {
    QGuiApplication::clipboard()->setText(informacoesTecnicas());
}

void TF_Erro::Translate(QObject* /*Sender*/, const std::exception& E) {
    // what() is read as UTF-8.
    const QString mensagem = QString::fromUtf8(E.what());
    // This check comes before isShowingModal, so the accounting path is taken even while the box
    // is up.
    if (mensagem.contains(QLatin1String(kMarcaContabil), Qt::CaseSensitive)) {
        caminhoContabil();
        return;
    }
    if (isShowingModal()) {
        // The box is up already (a failure while it is shown): one box at a time.
        throw std::runtime_error(E.what());
    }
    // Reached only when no box is showing.
    caminhoComum(mensagem);
}

void TF_Erro::caminhoComum(const QString& mensagem) {
    // Set first; if the wording query fails, the catch below replaces it with both texts.
    sMensagemTecnica = mensagem;
    QString legivel;
    try {
        data::TQuery query(library::kDatabaseName);
        query.SQL().Add(sql::kMensagemErro);
        // The failure's own text is bound to parameter "1".
        query.ParamByName("1").SetAsString(mensagem.toStdString());
        query.Open();
        legivel = QString::fromStdString(query.FieldByName("mensagem").AsString());
    } catch (const std::exception& falha) {
        // The database cannot word it: the failure is shown as it came, the help desk gets both.
        legivel = mensagem;
        // The two texts are joined by LF; informacoesTecnicas turns that into CR LF when copying.
        sMensagemTecnica = mensagem + QLatin1Char('\n') + QString::fromUtf8(falha.what());
    }
    exibirMensagem(legivel);
}

void TF_Erro::exibirMensagem(const QString& texto) {
    Memo1->setPlainText(texto);
    Memo1->moveCursor(QTextCursor::Start);
    // The box is centred on the primary screen's available area; with no screen the form keeps its
    // position.
    if (QScreen* tela = QGuiApplication::primaryScreen()) {
        const QRect area = tela->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    Memo1->setFocus();
    showModal();
}

void TF_Erro::caminhoContabil() {
    // Runs before the try, so if recording fails the failure leaves at once and no report is made.
    executarBloco(sql::kGravaInconsistencia);
    std::exception_ptr falha;
    // A QPointer becomes null if the form is deleted, so release below is only called on a live
    // report.
    QPointer<TF_ProcessarContabilizacaoInconsistencia> relatorio;
    try {
        platform::Application::instance().createForm(F_ProcessarContabilizacaoInconsistencia);
        relatorio = F_ProcessarContabilizacaoInconsistencia;
        // Close then Open re-reads the rows even if the query was already opened when the form was
        // made.
        relatorio->Q_Inconsistencia->Close();
        relatorio->Q_Inconsistencia->Open();
        // With no rows the report is not shown, but the work table is still cleared below.
        if (!relatorio->Q_Inconsistencia->IsEmpty()) {
            relatorio->showModal();
        }
    } catch (...) {
        // The failure is held so that the report is released and the work table cleared before it
        // is thrown again.
        falha = std::current_exception();
    }
    if (relatorio) {
        relatorio->release();
    }
    // Runs whether or not making or showing the report failed.
    executarBloco(sql::kZeraInconsistencia);
    if (falha) {
        std::rethrow_exception(falha);
    }
}

void criarF_Erro(platform::Application& application) {
    F_Erro = platform::createForm<TF_Erro>();
    application.adopt(F_Erro);
}

void liberarF_Erro() {
    // F_Erro is set to null before the delete, so a handler called during destruction sees no
    // instance and falls back to the default display.
    TF_Erro* instancia = F_Erro;
    F_Erro = nullptr;
    delete instancia;
}

void instalarTradutor() {
    platform::Application::instance().setExceptionHandler([](const std::exception& falha) {
        // Before criarF_Erro or after liberarF_Erro, failures go to the platform's default
        // display.
        if (!F_Erro) {
            platform::Application::instance().showException(falha);
            return;
        }
        // Sender is always passed as null.
        F_Erro->Translate(nullptr, falha);
    });
}

}  // namespace korva::errors
