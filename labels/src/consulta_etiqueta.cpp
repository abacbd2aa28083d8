/*
 * Builds and runs the label query screen. A read comes from the serial reader's packets or from
 * the code field, is decoded into a box number through the barcode layout and the company flag,
 * and is looked up in Q_LoteEntrada. Opening the box query refreshes the bound labels and then
 * runs the screen's own handler, which formats the weights, reloads or clears the history in
 * Q_Operacoes and sets the address; closing it clears them. numeroExibido_ keeps a box already on
 * display from being decoded again, and a timer retries the reader's port after its device is
 * lost. The detail and address screens are created for each click and freed on every way out.
 */
#include "korva/labels/consulta_etiqueta.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "korva/forms/alert_form.h"
#include "korva/labels/campo_vinculado.h"
#include "korva/labels/consulta_etiqueta_detalhe.h"
#include "korva/labels/consulta_etiqueta_enderecamento.h"
#include "korva/labels/decodificacao.h"
#include "korva/labels/historico_operacoes.h"
#include "korva/labels/sql_consulta_etiqueta.h"
#include "korva/library/session_utilities.h"
#include "korva/platform/application.h"
#include "korva/platform/colors.h"
#include "korva/platform/guard.h"
#include "korva/platform/message_box.h"
#include "korva/platform/panel.h"
#include "korva/platform/settings.h"
#include "korva/platform/sound.h"
#include "korva/serial/com_data_packet.h"
#include "korva/serial/com_port.h"

namespace korva::labels {

namespace {

using forms::F_ImpressaoEtiquetasMensagem;
using platform::SystemColor;

// The connection name used by the three queries of the screen and by the company-flag lookup.
constexpr const char* kBancoDados = "Data_Base";
// Display format put on the three weight fields each time the box query opens.
constexpr const char* kFormatoPeso = "##,###,##0.000";
const QColor kAzulCabecalho(0, 102, 151);

const QString kCodigoInvalido = QStringLiteral("Código de barra inválido !");
const QString kCaixaNaoLocalizada = QStringLiteral("Caixa não localizada !");
const QString kLeitorNaoIniciado = QStringLiteral("Não foi possível iniciar o leitor na porta: ");
const QString kSemHistoricoEnderecamento = QStringLiteral("Etiqueta sem Histórico de Endereçamento!");
const QString kCodigoNaoParametrizado = QStringLiteral("Códio de Barras não parametrizado!");
const QString kLeitorDesconectado = QStringLiteral("Leitor desconectado da porta: ");
// The port is tried again every second: reads resume by themselves once the cable is back.
const QString kVerifiqueLeitor = QStringLiteral("Verifique o cabo do leitor");
constexpr int kIntervaloReconexaoMs = 1000;

QFont msSansSerif(int pixels, bool negrito) {
    QFont fonte(QStringLiteral("MS Sans Serif"));
    fonte.setPixelSize(pixels);
    fonte.setBold(negrito);
    return fonte;
}

// All three text roles are set, so the colour holds whether the control draws as a window, a
// button or an editor.
void corDoTexto(QWidget* controle, const QColor& cor) {
    QPalette paleta = controle->palette();
    paleta.setColor(QPalette::WindowText, cor);
    paleta.setColor(QPalette::ButtonText, cor);
    paleta.setColor(QPalette::Text, cor);
    controle->setPalette(paleta);
}

// The disabled group gets the same base colour, so the field keeps it while disabled outside
// manual mode.
void corDeFundo(QLineEdit* campo, SystemColor cor) {
    QPalette paleta = campo->palette();
    paleta.setColor(QPalette::Base, platform::systemColor(cor));
    paleta.setColor(QPalette::Disabled, QPalette::Base, platform::systemColor(cor));
    campo->setPalette(paleta);
}

// Toolbar buttons take no focus, so clicking one leaves the focus in the code field and does not
// run the field's exit.
QToolButton* botaoRapido(QToolBar* barra, const QString& nome, const QString& texto, const QString& dica) {
    auto* botao = new QToolButton(barra);
    botao->setObjectName(nome);
    botao->setText(texto);
    botao->setToolTip(dica);
    botao->setAutoRaise(true);
    botao->setFocusPolicy(Qt::NoFocus);
    botao->setFont(msSansSerif(11, true));
    botao->setFixedHeight(26);
    corDoTexto(botao, platform::kNavy);
    barra->addWidget(botao);
    return botao;
}

// A group box of the screen: a framed area under a dark blue header.
QFrame* grupo(QWidget* pai, const QString& nome, const QString& nomeCabecalho, const QString& titulo,
              QVBoxLayout** conteudo) {
    auto* quadro = new QFrame(pai);
    quadro->setObjectName(nome);
    quadro->setFrameShape(QFrame::StyledPanel);
    quadro->setFrameShadow(QFrame::Sunken);
    auto* layout = new QVBoxLayout(quadro);
    layout->setContentsMargins(2, 2, 2, 4);
    layout->setSpacing(4);
    auto* cabecalho = new QLabel(titulo, quadro);
    cabecalho->setObjectName(nomeCabecalho);
    cabecalho->setAlignment(Qt::AlignCenter);
    cabecalho->setFont(msSansSerif(15, true));
    cabecalho->setAutoFillBackground(true);
    cabecalho->setFixedHeight(22);
    QPalette paleta = cabecalho->palette();
    paleta.setColor(QPalette::Window, kAzulCabecalho);
    paleta.setColor(QPalette::WindowText, platform::kWhite);
    cabecalho->setPalette(paleta);
    layout->addWidget(cabecalho);
    *conteudo = layout;
    return quadro;
}

// A box's value: one line as tall as its font, as wide as its column. Its size does not depend on
// its text, so a read neither measures the text for the layout nor moves the screen's layout.
class RotuloValor final : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override { return {minimumWidth(), fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

QLabel* rotuloValor(QWidget* pai, const QString& nome) {
    auto* rotulo = new RotuloValor(pai);
    rotulo->setObjectName(nome);
    rotulo->setTextFormat(Qt::PlainText);
    rotulo->setFont(msSansSerif(11, true));
    rotulo->setMinimumWidth(10);
    // The ignored horizontal policy lets the column set the width, so a long value is clipped
    // instead of widening the left column.
    rotulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    corDoTexto(rotulo, platform::kNavy);
    return rotulo;
}

}  // namespace

// 0 gives green, 1 red, and every other value grey.
QColor corStatus(int cor) {
    switch (cor) {
        case 0:
            return kStatusVerde;
        case 1:
            return kStatusVermelho;
        default:
            return kStatusCinza;
    }
}

// The queries get their statements first; then the order matters: the controls must exist before
// vincular binds them, and the reader objects before any show configures them.
TF_ConsultaEtiqueta::TF_ConsultaEtiqueta(QWidget* owner)
    : forms::TF_Single_Form5(owner),
      Q_LoteEntrada(kBancoDados),
      Q_Operacoes(kBancoDados),
      Q_ParametoCodigoBarras(kBancoDados) {
    setObjectName(QStringLiteral("F_ConsultaEtiqueta"));
    setWindowTitle(QStringLiteral("Consulta Etiqueta"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    Q_LoteEntrada.Name = "Q_LoteEntrada";
    Q_LoteEntrada.SQL().SetText(sql::kLoteEntrada);
    Q_Operacoes.Name = "Q_Operacoes";
    Q_Operacoes.SQL().SetText(sql::kOperacoes);
    Q_ParametoCodigoBarras.Name = "Q_ParametoCodigoBarras";
    Q_ParametoCodigoBarras.SQL().SetText(sql::kParametroCodigoBarras);

    // Starts disabled; each normal-mode show enables it only when its sound file exists.
    PlayerOK = new platform::SoundPlayer(this);
    PlayerOK->setObjectName(QStringLiteral("PlayerOK"));
    PlayerOK->setFileName(platform::settingValue(platform::settings::okSound));
    PlayerOK->setEnabled(false);

    montarTela();
    vincular();
    criarLeitor();
    // The client area counts the toolbar, as in every base form.
    resize(990, 614);
}

// The screen's own handlers come off the queries before the members are destroyed, so from here on
// the queries call nothing back on the screen.
TF_ConsultaEtiqueta::~TF_ConsultaEtiqueta() {
    Q_LoteEntrada.AfterOpen.remove(aposAbrirLote_);
    Q_LoteEntrada.AfterClose.remove(aposFecharLote_);
    Q_Operacoes.AfterOpen.remove(aposAbrirOperacoes_);
    // The history grid follows Q_Operacoes; it goes before the queries do.
    delete ctrlgrdOperacao;
}

void TF_ConsultaEtiqueta::montarTela() {
    // The keys themselves are handled in FormKeyDown; the text only names them.
    B_Sair->setText(QStringLiteral("<F10> &Sair"));
    B_Sair->setFixedSize(78, 26);
    ToolBar1->addSeparator();
    btnLocalizar = botaoRapido(ToolBar1, QStringLiteral("btnLocalizar"), QStringLiteral("<F9> &Localizar"),
                               QStringLiteral("Localiza Etiqueta"));
    B_DetalhesEtiqueta = botaoRapido(ToolBar1, QStringLiteral("B_DetalhesEtiqueta"),
                                     QStringLiteral("Detalhes"), QStringLiteral("Detalhes Etiqueta"));
    // Stays disabled until the box query opens with a row.
    B_DetalhesEtiqueta->setEnabled(false);
    platform::connectGuarded(btnLocalizar, &QToolButton::clicked, this,
                             &TF_ConsultaEtiqueta::btnLocalizarClick);
    platform::connectGuarded(B_DetalhesEtiqueta, &QToolButton::clicked, this,
                             &TF_ConsultaEtiqueta::B_DetalhesEtiquetaClick);

    auto* colunaEsquerda = new QVBoxLayout;
    colunaEsquerda->setSpacing(6);
    colunaEsquerda->addWidget(montarLeitura());
    colunaEsquerda->addWidget(montarDetalhes(), 1);

    auto* layout = new QHBoxLayout(clientArea());
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    auto* esquerda = new QWidget(clientArea());
    // Fixed width for the read and detail column; the history takes every extra pixel through its
    // stretch factor of 1 below.
    esquerda->setFixedWidth(430);
    esquerda->setLayout(colunaEsquerda);
    colunaEsquerda->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(esquerda);
    layout->addWidget(montarHistorico(), 1);
}

QWidget* TF_ConsultaEtiqueta::montarLeitura() {
    QVBoxLayout* conteudo = nullptr;
    QFrame* quadro = grupo(clientArea(), QStringLiteral("gbLeitura"), QStringLiteral("lblLeitura"),
                           QStringLiteral("Leitura"), &conteudo);
    cbCodBarManual = new QCheckBox(QStringLiteral("Informar Manualmente"), quadro);
    cbCodBarManual->setObjectName(QStringLiteral("cbCodBarManual"));
    platform::connectGuarded(cbCodBarManual, &QCheckBox::toggled, this,
                             [this](bool) { cbCodBarManualClick(); });

    edtCodBar = new QLineEdit(quadro);
    edtCodBar->setObjectName(QStringLiteral("edtCodBar"));
    QFont fonte(QStringLiteral("Arial Narrow"));
    fonte.setPixelSize(40);
    edtCodBar->setFont(fonte);
    corDoTexto(edtCodBar, platform::kBlack);
    // Disabled until manual entry is checked.
    edtCodBar->setEnabled(false);
    corDeFundo(edtCodBar, SystemColor::Menu);
    // Any other text in the field (typed, cleared, put there by a caller) is a read again.
    connect(edtCodBar, &QLineEdit::textChanged, this, [this](const QString& texto) {
        // processarLeitura clears numeroExibido_ before it sets the field's text and sets it
        // afterwards, so its own setText is never taken for the operator's edit.
        if (texto != numeroExibido_) {
            numeroExibido_.clear();
        }
    });
    // Enter in the field goes to edtCodBarKeyDown, which runs the same exit as leaving the field.
    setControlKeyDown(edtCodBar, [this](platform::VirtualKey& key, Qt::KeyboardModifiers shift) {
        edtCodBarKeyDown(key, shift);
    });

    conteudo->setContentsMargins(8, 2, 8, 8);
    conteudo->addWidget(cbCodBarManual);
    conteudo->addWidget(edtCodBar);
    return quadro;
}

QWidget* TF_ConsultaEtiqueta::montarDetalhes() {
    QVBoxLayout* conteudo = nullptr;
    QFrame* quadro =
        grupo(clientArea(), QStringLiteral("gbDetalhesEtiqueta"), QStringLiteral("lblDetalhesEtiqueta"),
              QStringLiteral("Detalhes Etiqueta"), &conteudo);
    auto* grade = new QGridLayout;
    grade->setContentsMargins(6, 4, 8, 4);
    grade->setHorizontalSpacing(10);
    grade->setVerticalSpacing(3);
    // Column 0 holds the right-aligned captions; column 1 holds the values and takes the extra
    // width.
    grade->setColumnMinimumWidth(0, 100);
    grade->setColumnStretch(1, 1);

    int linha = 0;
    // Both lambdas share the running row index: legenda only places a caption in the current row,
    // valor adds the value beside it and moves to the next row.
    auto legenda = [&](const QString& nome, const QString& texto) {
        auto* rotulo = new QLabel(texto, quadro);
        rotulo->setObjectName(nome);
        rotulo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rotulo->setFont(msSansSerif(11, false));
        grade->addWidget(rotulo, linha, 0);
    };
    auto valor = [&](QLabel*& destino, const QString& nome, const QString& nomeLegenda,
                     const QString& texto) {
        legenda(nomeLegenda, texto);
        destino = rotuloValor(quadro, nome);
        grade->addWidget(destino, linha, 1);
        ++linha;
    };
    valor(txtProduto, QStringLiteral("txtProduto"), QStringLiteral("lblProduto"), QStringLiteral("Produto"));
    valor(txtLote, QStringLiteral("txtLote"), QStringLiteral("lblLote"), QStringLiteral("Lote"));
    valor(txtQuantidade, QStringLiteral("txtQuantidade"), QStringLiteral("lblQuantidade"),
          QStringLiteral("Quantidade"));
    valor(txtPesoBruto, QStringLiteral("txtPesoBruto"), QStringLiteral("lblPesoBruto"),
          QStringLiteral("Peso Bruto"));
    valor(txtTara, QStringLiteral("txtTara"), QStringLiteral("lblTara"), QStringLiteral("Tara"));
    valor(txtPesoLiquido, QStringLiteral("txtPesoLiquido"), QStringLiteral("lblPesoLiquido"),
          QStringLiteral("Peso Líquido"));
    valor(txtAlmoxarifado, QStringLiteral("txtAlmoxarifado"), QStringLiteral("lblAlmoxarifado"),
          QStringLiteral("Almoxarifado"));
    valor(txtCamara, QStringLiteral("txtCamara"), QStringLiteral("lblCamara"), QStringLiteral("Câmara"));

    // The address is placed by hand because no binding fills it: Q_LoteEntradaAfterOpen sets its
    // text, and its underline marks it as clickable.
    legenda(QStringLiteral("lblTituloEndereco"), QStringLiteral("Endereço"));
    lblEndereco = rotuloValor(quadro, QStringLiteral("lblEndereco"));
    QFont fonteEndereco = lblEndereco->font();
    fonteEndereco.setUnderline(true);
    lblEndereco->setFont(fonteEndereco);
    grade->addWidget(lblEndereco, linha++, 1);

    valor(txtOrdemProducao, QStringLiteral("txtOrdemProducao"), QStringLiteral("lblOrdemProducao"),
          QStringLiteral("Ordem Produção"));
    valor(txtSif, QStringLiteral("txtSif"), QStringLiteral("lblSif"), QStringLiteral("SIF"));
    valor(txtDataProducao, QStringLiteral("txtDataProducao"), QStringLiteral("lblDataProducao"),
          QStringLiteral("Data Produção"));
    valor(txtDataEmissao, QStringLiteral("txtDataEmissao"), QStringLiteral("lblDataEmissao"),
          QStringLiteral("Emissão"));
    valor(txtDataValidade, QStringLiteral("txtDataValidade"), QStringLiteral("lblDataValidade"),
          QStringLiteral("Data Validade"));
    valor(txtPallet, QStringLiteral("txtPallet"), QStringLiteral("lblPallet"), QStringLiteral("Pallet"));
    valor(txtSituacaoPallet, QStringLiteral("txtSituacaoPallet"), QStringLiteral("lblSituacaoPallet"),
          QStringLiteral("Situação Pallet"));
    valor(txtHabilitacao, QStringLiteral("txtHabilitacao"), QStringLiteral("lblHabilitacao"),
          QStringLiteral("Habilitação"));

    legenda(QStringLiteral("lblStatus"), QStringLiteral("Status"));
    pnlStatus = new platform::Panel(quadro);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    pnlStatus->setFixedSize(250, 41);
    pnlStatus->setCaption(QString());
    // Starts grey; recarregarHistorico colours it by the latest operation's COR.
    pnlStatus->setColor(kStatusCinza);
    // The status text is a child of the panel and gets the STATUS field of Q_Operacoes through a
    // binding made in vincular.
    txtStatus = new QLabel(pnlStatus);
    txtStatus->setObjectName(QStringLiteral("txtStatus"));
    txtStatus->setTextFormat(Qt::PlainText);
    txtStatus->setAlignment(Qt::AlignCenter);
    txtStatus->setFont(msSansSerif(16, true));
    corDoTexto(txtStatus, platform::kWhite);
    auto* layoutStatus = new QVBoxLayout(pnlStatus);
    layoutStatus->setContentsMargins(2, 2, 2, 2);
    layoutStatus->addWidget(txtStatus);
    grade->addWidget(pnlStatus, linha++, 1, Qt::AlignLeft);

    // Stretch on the row after the last keeps every row at the top of the group.
    grade->setRowStretch(linha, 1);
    conteudo->addLayout(grade, 1);
    return quadro;
}

QWidget* TF_ConsultaEtiqueta::montarHistorico() {
    QVBoxLayout* conteudo = nullptr;
    QFrame* quadro = grupo(clientArea(), QStringLiteral("gbHistorico"), QStringLiteral("lblHistorico"),
                           QStringLiteral("Histórico"), &conteudo);
    // The grid is bound to Q_Operacoes and owned by its frame; the destructor deletes it
    // explicitly before the queries are destroyed.
    ctrlgrdOperacao = new GradeOperacoes(Q_Operacoes, quadro);
    ctrlgrdOperacao->setObjectName(QStringLiteral("ctrlgrdOperacao"));
    // Like the repeating panel grid: clicked to pick a panel, but not a stop of the Enter chain.
    ctrlgrdOperacao->setFocusPolicy(Qt::ClickFocus);
    conteudo->addWidget(ctrlgrdOperacao, 1);
    return quadro;
}

void TF_ConsultaEtiqueta::vincular() {
    // The labels subscribe before the screen's own handlers, so those find them filled.
    const std::pair<QLabel*, const char*> campos[] = {
        {txtProduto, "DESCRICAO"},
        {txtLote, "NUMERO_LOTE"},
        {txtQuantidade, "QUANTIDADE"},
        {txtPesoBruto, "PESO_BRUTO"},
        {txtTara, "TARA_TOTAL"},
        {txtPesoLiquido, "PESO_LIQUIDO"},
        {txtAlmoxarifado, "ALMOXARIFADO"},
        {txtCamara, "CAMARA"},
        {txtOrdemProducao, "ID_TABELA_PCP"},
        {txtSif, "CODIGO_SIF"},
        {txtDataProducao, "DATA_PRODUCAO"},
        {txtDataEmissao, "DATA_ETIQUETA"},
        {txtDataValidade, "DATA_VALIDADE"},
        {txtPallet, "ID_PALLET"},
        {txtSituacaoPallet, "SITUACAO_PALLET"},
        {txtHabilitacao, "SIGLA"},
    };
    // One binding per detail label on Q_LoteEntrada; each refreshes on open, close and scroll of
    // the box query.
    for (const auto& [rotulo, campo] : campos) {
        vinculos_.push_back(std::make_unique<VinculoCampo>(Q_LoteEntrada, campo, rotulo));
    }
    // The status text follows the history query instead, so right after opening it shows the
    // STATUS of the latest operation, the first row.
    vinculos_.push_back(std::make_unique<VinculoCampo>(Q_Operacoes, "STATUS", txtStatus));

    // The returned ids are kept so the destructor can remove these handlers.
    aposAbrirLote_ = Q_LoteEntrada.AfterOpen.add([this](data::TQuery& q) { Q_LoteEntradaAfterOpen(q); });
    aposFecharLote_ = Q_LoteEntrada.AfterClose.add([this](data::TQuery& q) { Q_LoteEntradaAfterClose(q); });
    aposAbrirOperacoes_ = Q_Operacoes.AfterOpen.add([this](data::TQuery& q) { Q_OperacoesAfterOpen(q); });
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void TF_ConsultaEtiqueta::FormCreate() {
    // The shared alert form is created once, owned by the first screen that needs it; FormDestroy
    // frees it only when this screen is that owner.
    forms::TF_Single_Form5::FormCreate();
    if (!F_ImpressaoEtiquetasMensagem) {
        F_ImpressaoEtiquetasMensagem = platform::createForm<forms::TF_ImpressaoEtiquetasMensagem>(this);
    }
    // Every creation starts in normal mode; AbrirFormModoConsulta sets it before showing.
    modoConsulta = false;
}

void TF_ConsultaEtiqueta::FormShow() {
    forms::TF_Single_Form5::FormShow();
    // In consultation mode the field is locked and holds the code from AbrirFormModoConsulta;
    // edtCodBarExit decodes and looks it up at once, and the reader is never configured.
    if (modoConsulta) {
        corDeFundo(edtCodBar, SystemColor::ButtonFace);
        edtCodBar->setReadOnly(true);
        cbCodBarManual->setEnabled(false);
        edtCodBarExit();
        // A toolbar shows and hides its widgets through their actions.
        for (QAction* acao : ToolBar1->actions()) {
            if (ToolBar1->widgetForAction(acao) == btnLocalizar) {
                acao->setVisible(false);
            }
        }
        return;
    }
    configurarLeitor();
    // Playback is enabled only when the configured file exists; otherwise tocarSomOK falls back to
    // a beep.
    PlayerOK->setEnabled(PlayerOK->fileExists());
    if (PlayerOK->isEnabled()) {
        platform::ignoreFailures([this] { PlayerOK->open(); });
    }
    edtCodBar->selectAll();
    // The status panel, the details button and the address start blank until a box is found.
    pnlStatus->hide();
    B_DetalhesEtiqueta->setEnabled(false);
    lblEndereco->clear();
}

// The port and its framer are created once with the screen; configurarLeitor opens the port on
// each normal-mode show and fecharLeitor closes it.
void TF_ConsultaEtiqueta::criarLeitor() {
    ComPort2 = new serial::ComPort(this);
    ComPort2->setObjectName(QStringLiteral("ComPort2"));
    ComDataPacket2 = new serial::ComDataPacket(this);
    ComDataPacket2->setObjectName(QStringLiteral("ComDataPacket2"));
    ComDataPacket2->SetComPort(ComPort2);
    platform::connectGuarded(ComPort2, &serial::ComPort::AfterOpen, this, [this] { ComPort2AfterOpen(); });
    platform::connectGuarded(ComDataPacket2, &serial::ComDataPacket::Packet, this,
                             [this](const QString& texto) { ComDataPacket2Packet(texto); });
    platform::connectGuarded(
        ComPort2, &serial::ComPort::DeviceLost, this,
        [this](const QString& porta, const QString& motivo) { ComPort2DeviceLost(porta, motivo); });
    // The retry timer is created stopped; ComPort2DeviceLost starts it, and tentarReconectarLeitor
    // or fecharLeitor stops it.
    reconexaoLeitor_ = new QTimer(this);
    reconexaoLeitor_->setInterval(kIntervaloReconexaoMs);
    platform::connectGuarded(reconexaoLeitor_, &QTimer::timeout, this, [this] { tentarReconectarLeitor(); });
}

void TF_ConsultaEtiqueta::configurarLeitor() {
    // Reloaded on every normal-mode show, so a change to the terminal's setup takes effect without
    // creating the screen again.
    parametroPeriferico = peripherals::CarregaParametrizacaoPeriferico(
        static_cast<int32_t>(library::EmpresaAtual().toDouble()), library::NomeTerminal().toStdString());
    // Without a serial reader only manual entry is left: the checkbox is forced on and locked, and
    // its toggle enables the field through cbCodBarManualClick.
    if (!temLeitorSerial()) {
        fecharLeitor();
        cbCodBarManual->setChecked(true);
        cbCodBarManual->setEnabled(false);
        return;
    }
    // A port left open by an earlier show is closed before its settings are loaded again.
    fecharLeitor();
    // Every show reads the file onto the port's defaults: a key removed since the last show
    // gives its default back.
    ComPort2->Settings() = serial::PortSettings{};
    ComPort2->LoadSettings(serial::workingDirectorySettingsFile());
    try {
        ComPort2->Open();
    } catch (const serial::SerialError&) {
        mostrarAlertaOK(kLeitorNaoIniciado + ComPort2->Port());
    }
}

bool TF_ConsultaEtiqueta::temLeitorSerial() const {
    // Any other reader type, empty included, leaves the port closed and manual entry forced.
    return parametroPeriferico.TipoLeitor == "S";
}

void TF_ConsultaEtiqueta::fecharLeitor() {
    // The timer stops first, so a pending tick cannot open the port just closed.
    reconexaoLeitor_->stop();
    if (ComPort2->Connected()) {
        ComPort2->Close();
    }
}

void TF_ConsultaEtiqueta::ComPort2AfterOpen() {
    // Each packet ends at CR LF, so one scanned line arrives as one ComDataPacket2Packet call.
    ComDataPacket2->SetStopString(QByteArrayLiteral("\r\n"));
}

void TF_ConsultaEtiqueta::ComDataPacket2Packet(const QString& Str) {
    // The line's leading and trailing blanks and control characters are trimmed before its length
    // picks the layout.
    DadosEntrada = aparar(Str);
    // This first lookup only checks that the layout has some field for this read length, the empty
    // name selecting every field; decodificar runs the specific lookups afterwards.
    semCaixaSeFalhar(
        [&] { abrirParametroCodigoBarras(QString(), static_cast<double>(DadosEntrada.size())); });
    // A read of an unknown length is reported without touching the reader or the box on display.
    if (Q_ParametoCodigoBarras.IsEmpty()) {
        platform::showInformation(kCodigoNaoParametrizado);
        return;
    }
    // The port drops NUL bytes while the read is processed; the guard below undoes that on every
    // way out and clears the port's buffers, so reads that piled up meanwhile are dropped.
    bloquearLeitor();
    // The port takes reads again also when the read fails; a screen freed meanwhile has no port.
    struct Liberar {
        // A QPointer, so the guard sees a screen deleted while an alert's event loop ran.
        QPointer<TF_ConsultaEtiqueta> tela;
        ~Liberar() {
            if (tela) {
                tela->liberarLeitor();
            }
        }
    } liberar{this};
    const QPointer<TF_ConsultaEtiqueta> tela(this);
    processarLeitura();
    // The read's alerts run their own event loops: the screen may be gone by now.
    if (tela) {
        DadosEntrada.clear();
    }
}

void TF_ConsultaEtiqueta::bloquearLeitor() {
    if (temLeitorSerial()) {
        // Failures are ignored so the read is still processed when the port cannot be switched.
        platform::ignoreFailures([this] { ComPort2->SetDiscardNull(true); });
    }
}

void TF_ConsultaEtiqueta::liberarLeitor() {
    if (temLeitorSerial()) {
        // Each step on its own: a port that cannot clear (closed meanwhile) still stops
        // dropping NUL bytes.
        platform::ignoreFailures([this] { ComPort2->ClearBuffer(true, true); });
        platform::ignoreFailures([this] { ComPort2->SetDiscardNull(false); });
    }
}

void TF_ConsultaEtiqueta::ComPort2DeviceLost(const QString& porta, const QString&) {
    // The operator must look at the cable; the port is tried again until the device is back.
    if (isVisible() && !modoConsulta) {
        reconexaoLeitor_->start();
    }
    // With NaoMostrar, an alert already on screen only takes the new message, so a second loss
    // does not show it again.
    mostrarAlertaOK(kLeitorDesconectado + porta, SeJaVisivel::NaoMostrar, kVerifiqueLeitor);
}

void TF_ConsultaEtiqueta::tentarReconectarLeitor() {
    // The timer stops itself once it has no work: no serial reader, consultation mode, or a port
    // already open.
    if (!temLeitorSerial() || modoConsulta || ComPort2->Connected()) {
        reconexaoLeitor_->stop();
        return;
    }
    try {
        // Open succeeds only when the device is back and the timer stops then; otherwise the
        // exception leaves it running for the next tick.
        ComPort2->Open();
        reconexaoLeitor_->stop();
    } catch (const serial::SerialError&) {
        // Still away: the next tick tries again.
    }
}

void TF_ConsultaEtiqueta::FormDestroy() {
    forms::TF_Single_Form5::FormDestroy();
    fecharLeitor();
    PlayerOK->close();
    // The alert is freed only when this screen created it; one made by another owner stays.
    if (F_ImpressaoEtiquetasMensagem && F_ImpressaoEtiquetasMensagem->owner() == this) {
        delete F_ImpressaoEtiquetasMensagem.data();
    }
}

void TF_ConsultaEtiqueta::B_SairClick() {
    // The reader and the sound close before the base form closes the screen.
    fecharLeitor();
    PlayerOK->close();
    forms::TF_Single_Form5::B_SairClick();
}

void TF_ConsultaEtiqueta::closeEvent(QCloseEvent* event) {
    // A modeless screen that is the library's main window is hidden like any other: the host's
    // event loop belongs to the host and is not ended by closing a screen.
    if (!isShowingModal() && platform::Application::instance().mainForm() == this) {
        bool podeFechar = false;
        // onCloseQuery runs guarded; a failure in it leaves podeFechar false and keeps the screen
        // open.
        platform::guard([&] { podeFechar = onCloseQuery(); });
        if (!podeFechar) {
            event->ignore();
            return;
        }
        event->accept();
        fecharLeitor();
        return;
    }
    // Other screens close through the base form, which decides whether the event is accepted.
    forms::TF_Single_Form5::closeEvent(event);
    // A closed screen takes no reads, whichever way it was closed.
    if (event->isAccepted()) {
        fecharLeitor();
    }
}

void TF_ConsultaEtiqueta::AbrirFormModoConsulta(const QString& numeroEtiqueta) {
    // Blankness is judged after trimming, but the untrimmed code goes into the field;
    // edtCodBarExit trims it again.
    if (aparar(numeroEtiqueta).isEmpty()) {
        return;
    }
    modoConsulta = true;
    // The text is set before showModal so that FormShow, in consultation mode, finds it and
    // decodes it.
    edtCodBar->setText(numeroEtiqueta);
    showModal();
}

// ---------------------------------------------------------------------------------------------
// Keys and controls

void TF_ConsultaEtiqueta::FormKeyDown(platform::VirtualKey& Key, Qt::KeyboardModifiers Shift) {
    forms::TF_Single_Form5::FormKeyDown(Key, Shift);
    // The keys emit the buttons' clicked signals, so they run the same connected handlers as a
    // click.
    if (Key == platform::vkF10) {
        emit B_Sair->clicked(false);
    } else if (Key == platform::vkF9) {
        // Runs while the button is hidden too (consultation mode).
        emit btnLocalizar->clicked(false);
    }
}

void TF_ConsultaEtiqueta::edtCodBarKeyDown(platform::VirtualKey& Key, Qt::KeyboardModifiers) {
    if (Key == platform::vkReturn) {
        edtCodBarExit();
    }
}

void TF_ConsultaEtiqueta::edtCodBarExit() {
    // The trimmed field text becomes the read; a blank field does nothing, so leaving it empty is
    // silent.
    const QString texto = aparar(edtCodBar->text());
    if (texto.isEmpty()) {
        return;
    }
    // The box number the screen itself put there for the box on display is no new read: leaving
    // the field or pressing Enter again neither decodes it again nor sounds again.
    if (!numeroExibido_.isEmpty() && texto == numeroExibido_ && Q_LoteEntrada.Active() &&
        !Q_LoteEntrada.IsEmpty()) {
        return;
    }
    // Example: with box 123 on display, Enter on "123" returns above; typing "124" clears
    // numeroExibido_ through textChanged, so Enter decodes it as a new read, and so would retyping
    // "123" afterwards.
    DadosEntrada = texto;
    processarLeitura();
}

void TF_ConsultaEtiqueta::cbCodBarManualClick() {
    // Checking enables the field with a window background and moves the focus there; unchecking
    // greys and disables it, as at creation.
    if (cbCodBarManual->isChecked()) {
        edtCodBar->setEnabled(true);
        corDeFundo(edtCodBar, SystemColor::Window);
        platform::ignoreFailures([this] { edtCodBar->setFocus(Qt::OtherFocusReason); });
    } else {
        corDeFundo(edtCodBar, SystemColor::Menu);
        edtCodBar->setEnabled(false);
    }
}

// Every form watches the application's events (key preview), the field's and the address
// label's included: they come here once, without a filter of their own.
bool TF_ConsultaEtiqueta::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtCodBar && event->type() == QEvent::FocusOut) {
        // The field is left for another control of the screen; losing the focus to another
        // window (the alert, a message box) is no exit.
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) {
            platform::guard([this] { edtCodBarExit(); });
        }
    } else if (watched == lblEndereco) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                // Only a left-button press arms the click; any other button disarms it.
                enderecoPressionado_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
                break;
            case QEvent::MouseButtonRelease:
                // A click is a press and a release on the label; a release alone (one that reaches
                // it again after a modal screen) is none.
                if (std::exchange(enderecoPressionado_, false)) {
                    platform::guard([this] { lblEnderecoClick(); });
                }
                break;
            case QEvent::Enter:
                // Enter and Leave drive the hand cursor and the bold font, and only while the
                // label has text.
                platform::guard([this] { lblEnderecoMouseEnter(); });
                break;
            case QEvent::Leave:
                platform::guard([this] { lblEnderecoMouseLeave(); });
                break;
            default:
                break;
        }
    }
    // Every event still reaches the base filter, whose result is returned.
    return forms::TF_Single_Form5::eventFilter(watched, event);
}

namespace {

// Frees a screen opened for one operation on every way out, failures included; a screen already
// gone with its owner is not freed twice.
template <class Tela>
struct Liberacao {
    QPointer<Tela> tela;
    // Deleting a null pointer does nothing, so a screen the QPointer lost with its owner is
    // skipped.
    ~Liberacao() { delete tela.data(); }
};

}  // namespace

void TF_ConsultaEtiqueta::B_DetalhesEtiquetaClick() {
    // Checked again because the handler can also be reached through an emitted signal; a disabled
    // button means no box row is open.
    if (!B_DetalhesEtiqueta->isEnabled()) {
        return;
    }
    const double idLoteEntrada = Q_LoteEntrada.FieldByName("ID_LOTE_ENTRADA").AsFloat();
    // DATA_PRODUCAO is passed as the slaughter date; the detail screen matches only its day.
    const double dataAbate = Q_LoteEntrada.FieldByName("DATA_PRODUCAO").AsDateTime();
    Liberacao<TF_ConsultaEtiquetaDetalhe> detalhe{platform::createForm<TF_ConsultaEtiquetaDetalhe>(this)};
    // Liberacao frees the detail screen when this method returns, after the modal show or the
    // no-rows warning.
    detalhe.tela->exibirDetalhes(idLoteEntrada, dataAbate);
}

void TF_ConsultaEtiqueta::lblEnderecoClick() {
    // Empty text means no box or no address, and the click does nothing.
    if (lblEndereco->text().isEmpty()) {
        return;
    }
    const double idLoteEntrada = Q_LoteEntrada.FieldByName("ID_LOTE_ENTRADA").AsFloat();
    Liberacao<TF_ConsultaEtiquetaEnderecamento> historico{
        platform::createForm<TF_ConsultaEtiquetaEnderecamento>(this)};
    // The global follows the screen while it lives and empties itself when Liberacao frees it on
    // return.
    F_ConsultaEtiquetaEnderecamento = historico.tela;
    data::TQuery& consulta = historico.tela->Q_Enderecamento;
    consulta.Close();
    consulta.ParamByName("id_lote_entrada").SetAsFloat(idLoteEntrada);
    consulta.Open();
    // With no rows the alert is shown and the screen is freed without ever being shown.
    if (consulta.IsEmpty()) {
        mostrarAlertaOK(kSemHistoricoEnderecamento);
        return;
    }
    historico.tela->showModal();
}

void TF_ConsultaEtiqueta::lblEnderecoMouseEnter() {
    if (lblEndereco->text().isEmpty()) {
        return;
    }
    QApplication::setOverrideCursor(Qt::PointingHandCursor);
    // Bold and underline mark the hover; leaving drops the bold and keeps the underline.
    QFont fonte = lblEndereco->font();
    fonte.setBold(true);
    fonte.setUnderline(true);
    lblEndereco->setFont(fonte);
}

void TF_ConsultaEtiqueta::lblEnderecoMouseLeave() {
    if (lblEndereco->text().isEmpty()) {
        return;
    }
    // Restores until none is left, so several Enter events without a matching Leave cannot leave
    // the hand cursor stuck.
    while (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
    }
    QFont fonte = lblEndereco->font();
    fonte.setBold(false);
    fonte.setUnderline(true);
    lblEndereco->setFont(fonte);
}

// ---------------------------------------------------------------------------------------------
// Reading a code

void TF_ConsultaEtiqueta::processarLeitura() {
    if (DadosEntrada.isEmpty()) {
        edtCodBar->selectAll();
        return;
    }
    std::optional<QString> numero;
    // A failure while decoding closes the box query and propagates; an invalid code returns
    // nothing after decodificar shows its alert, and the previous box stays up.
    semCaixaSeFalhar([&] { numero = decodificar(DadosEntrada); });
    if (!numero) {
        return;
    }
    numero_caixa = *numero;
    // Cleared before setText, so the field is not taken for the displayed box until the lookup
    // succeeds.
    numeroExibido_.clear();
    edtCodBar->setText(numero_caixa);
    // The lookup uses the decoded number trimmed again, while the field shows it as extracted.
    localizarCaixa(aparar(numero_caixa));
    // Not found: the field is emptied and an alert already open takes the message in place; the
    // empty result has already disabled the details button and cleared the history through
    // Q_LoteEntradaAfterOpen.
    if (Q_LoteEntrada.IsEmpty()) {
        edtCodBar->clear();
        mostrarAlertaOK(kCaixaNaoLocalizada, SeJaVisivel::NaoMostrar);
        return;
    }
    // Only a box that was found is remembered as displayed, so only it is shielded from a second
    // decode.
    numeroExibido_ = numero_caixa;
    tocarSomOK();
    edtCodBar->selectAll();
}

void TF_ConsultaEtiqueta::semCaixaSeFalhar(const std::function<void()>& passo) {
    // A read that fails at any step (the barcode layout, the company's setting, the box, its
    // history) leaves nothing of a box up: it could be taken for the one read.
    try {
        passo();
    } catch (...) {
        // Closing runs Q_LoteEntradaAfterClose, which clears the address and the history; the
        // bound labels blank through their own close handlers.
        Q_LoteEntrada.Close();
        // Rethrown so the caller still sees the failure after the cleanup.
        throw;
    }
}

void TF_ConsultaEtiqueta::tocarSomOK() {
    if (PlayerOK->isEnabled()) {
        platform::ignoreFailures([this] { PlayerOK->play(); });
    } else {
        // Without a playable sound file, a beep confirms the read.
        platform::ignoreFailures([] { platform::beep(); });
    }
}

void TF_ConsultaEtiqueta::abrirParametroCodigoBarras(const QString& colunaRelacionada, double campoChave) {
    // Closed before the parameters change; the query stays open afterwards so the caller can read
    // its first row.
    Q_ParametoCodigoBarras.Close();
    Q_ParametoCodigoBarras.ParamByName("campo_chave").SetAsFloat(campoChave);
    // An empty name goes in as an empty string, and the statement then selects every field of the
    // length.
    Q_ParametoCodigoBarras.ParamByName("coluna_relacionada").SetAsString(colunaRelacionada.toStdString());
    Q_ParametoCodigoBarras.Open();
}

double TF_ConsultaEtiqueta::imprimeEmpresa() {
    // A local query on the same connection, opened on each decode, so a change to the company's
    // flag is seen at the next read.
    data::TQuery consulta(kBancoDados);
    consulta.SQL().SetText(sql::kImprimeEmpresa);
    consulta.ParamByName("codigo_empresa").SetAsFloat(library::EmpresaAtual().toDouble());
    consulta.Open();
    return consulta.FieldByName("imprime_empresa").AsFloat();
}

std::optional<QString> TF_ConsultaEtiqueta::decodificar(const QString& leitura) {
    // The layout is chosen by the read's length in characters; the same length feeds both lookups.
    const double comprimento = static_cast<double>(leitura.size());
    CampoNumeroCaixa campo;
    abrirParametroCodigoBarras(QStringLiteral("NUMERO_CAIXA"), comprimento);
    // Each lookup reads the first row, which the statement's ORDER BY fixes when several layouts
    // match.
    campo.digitos = Q_ParametoCodigoBarras.FieldByName("qtd_digitos").AsInteger();
    campo.posicao = Q_ParametoCodigoBarras.FieldByName("posicao").AsInteger();
    abrirParametroCodigoBarras(QStringLiteral("CODIGO_FABRICA"), comprimento);
    campo.digitosFabrica = Q_ParametoCodigoBarras.FieldByName("qtd_digitos").AsInteger();
    campo.imprimeEmpresa = imprimeEmpresa();

    std::optional<QString> numero;
    // Any failure in the extraction is treated like a read that does not fit the layout: no
    // number, and the invalid-code alert.
    platform::ignoreFailures([&] { numero = extrairNumeroCaixa(leitura, campo); });
    if (!numero) {
        mostrarAlertaOK(kCodigoInvalido);
    }
    return numero;
}

void TF_ConsultaEtiqueta::mostrarAlertaOK(const QString& mensagem, SeJaVisivel seJaVisivel,
                                          const QString& titulo) {
    // Without the shared alert form, the message is dropped.
    if (!F_ImpressaoEtiquetasMensagem) {
        return;
    }
    forms::TF_ImpressaoEtiquetasMensagem& alerta = *F_ImpressaoEtiquetasMensagem;
    // The headline is set on every call, so a call without one clears the previous headline.
    alerta.Label1->setText(titulo);
    alerta.Panel1->setCaption(mensagem);
    // Only the OK button stays visible; the other two are hidden each time, whatever an earlier
    // use left.
    alerta.SpeedButton1->setVisible(true);
    alerta.SpeedButton2->setVisible(false);
    alerta.SpeedButton3->setVisible(false);
    // With NaoMostrar and the alert already up, its texts change in place and no second modal show
    // starts.
    if (seJaVisivel == SeJaVisivel::NaoMostrar && alerta.isVisible()) {
        return;
    }
    alerta.showModal();
}

// ---------------------------------------------------------------------------------------------
// The box and its history

void TF_ConsultaEtiqueta::localizarCaixa(const QString& numero) {
    // Closing first runs the close handler, so the old box's address and history are gone before
    // the new lookup runs.
    Q_LoteEntrada.Close();
    Q_LoteEntrada.ParamByName("numero_caixa").SetAsString(numero.toStdString());
    // The box's history is read as the box opens; when that fails the box is not left half shown.
    semCaixaSeFalhar([&] { Q_LoteEntrada.Open(); });
}

void TF_ConsultaEtiqueta::btnLocalizarClick() {
    // F9 and the button look the field's text up as a box number directly, without decoding a
    // barcode.
    localizarCaixa(aparar(edtCodBar->text()));
}

void TF_ConsultaEtiqueta::Q_LoteEntradaAfterOpen(data::TQuery& DataSet) {
    const bool temCaixa = !DataSet.IsEmpty();
    B_DetalhesEtiqueta->setEnabled(temCaixa);
    // The weights get their format before the bindings refresh, so the labels show them with
    // grouping and three decimals.
    for (const char* peso : {"PESO_BRUTO", "TARA_TOTAL", "PESO_LIQUIDO"}) {
        DataSet.FieldByName(peso).DisplayFormat = kFormatoPeso;
    }
    // The bindings already ran on this open, before this handler; they run again so the new weight
    // format shows.
    for (const auto& vinculo : vinculos_) {
        vinculo->atualizar();
    }
    if (temCaixa) {
        // The history is keyed by the box number the row holds, not by the text read.
        recarregarHistorico(QString::fromStdString(DataSet.FieldByName("numero_caixa").AsString()));
    } else {
        limparHistorico();
    }
    // The address is not among the bindings and is set here; whether it has text decides if clicks
    // and hover act.
    lblEndereco->setText(QString::fromStdString(DataSet.FieldByName("ENDERECO").AsString()));
}

void TF_ConsultaEtiqueta::Q_LoteEntradaAfterClose(data::TQuery&) {
    // With the button off, B_DetalhesEtiquetaClick returns early until a box opens again.
    B_DetalhesEtiqueta->setEnabled(false);
    // A closed box query shows no box: nothing of the previous one (its address, still
    // clickable, its state and history) stays up while the next lookup runs or after it fails.
    lblEndereco->clear();
    limparHistorico();
}

void TF_ConsultaEtiqueta::recarregarHistorico(const QString& numeroCaixa) {
    Q_Operacoes.Close();
    Q_Operacoes.ParamByName("NUMERO_CAIXA").SetAsString(numeroCaixa.toStdString());
    Q_Operacoes.Open();
    // The panel colour comes from COR of the current row, the latest operation right after
    // opening.
    pnlStatus->setColor(corStatus(Q_Operacoes.FieldByName("COR").AsInteger()));
}

void TF_ConsultaEtiqueta::limparHistorico() {
    Q_Operacoes.Close();
    // Hidden until Q_OperacoesAfterOpen shows it again on the next history open.
    pnlStatus->hide();
}

void TF_ConsultaEtiqueta::Q_OperacoesAfterOpen(data::TQuery&) {
    // Shown only after a history opens, so a missing box never shows an earlier box's status.
    if (pnlStatus->isHidden()) {
        pnlStatus->show();
    }
}

}  // namespace korva::labels
