#pragma once
// The label query screen: the operator reads or types a box label's barcode and sees the box,
// its address, its state and its whole operation history.
//
// The box and the history come from the shared database "Data_Base". Controls carry their
// component names as object names; the public members are the screen's components.
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "korva/data/query.h"
#include "korva/forms/base_forms.h"
#include "korva/peripherals/rotinas.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

namespace korva::platform {
class Panel;
class SoundPlayer;
}  // namespace korva::platform

namespace korva::serial {
class ComDataPacket;
class ComPort;
}  // namespace korva::serial

namespace korva::labels {

class GradeOperacoes;
class VinculoCampo;

// Status panel colours by the latest operation's colour class.
inline const QColor kStatusVerde{0, 128, 0};
inline const QColor kStatusVermelho{255, 0, 0};
inline const QColor kStatusCinza{128, 128, 128};
QColor corStatus(int cor);

class TF_ConsultaEtiqueta : public forms::TF_Single_Form5 {
    Q_OBJECT

public:
    ~TF_ConsultaEtiqueta() override;

    // Toolbar.
    QToolButton* btnLocalizar = nullptr;
    QToolButton* B_DetalhesEtiqueta = nullptr;
    // "Leitura".
    QCheckBox* cbCodBarManual = nullptr;
    QLineEdit* edtCodBar = nullptr;
    // "Detalhes Etiqueta".
    QLabel* txtProduto = nullptr;
    QLabel* txtLote = nullptr;
    QLabel* txtQuantidade = nullptr;
    QLabel* txtPesoBruto = nullptr;
    QLabel* txtTara = nullptr;
    QLabel* txtPesoLiquido = nullptr;
    QLabel* txtAlmoxarifado = nullptr;
    QLabel* txtCamara = nullptr;
    QLabel* lblEndereco = nullptr;
    QLabel* txtOrdemProducao = nullptr;
    QLabel* txtSif = nullptr;
    QLabel* txtDataProducao = nullptr;
    QLabel* txtDataEmissao = nullptr;
    QLabel* txtDataValidade = nullptr;
    QLabel* txtPallet = nullptr;
    QLabel* txtSituacaoPallet = nullptr;
    QLabel* txtHabilitacao = nullptr;
    platform::Panel* pnlStatus = nullptr;
    QLabel* txtStatus = nullptr;
    // "Histórico".
    GradeOperacoes* ctrlgrdOperacao = nullptr;

    data::TQuery Q_LoteEntrada;
    data::TQuery Q_Operacoes;
    data::TQuery Q_ParametoCodigoBarras;
    platform::SoundPlayer* PlayerOK = nullptr;
    // The terminal's serial barcode reader: the port and the framer that turns its lines into
    // reads. Opened at a normal-mode show when the terminal has a serial reader.
    serial::ComPort* ComPort2 = nullptr;
    serial::ComDataPacket* ComDataPacket2 = nullptr;

    // A flag for callers; the screen neither reads nor sets it.
    bool retirar = false;

    // Opens the screen modally on one label code, input locked. A blank code does nothing.
    void AbrirFormModoConsulta(const QString& numeroEtiqueta);

    bool emModoConsulta() const { return modoConsulta; }
    const QString& dadosEntrada() const { return DadosEntrada; }
    // The box number the last valid read decoded to.
    const QString& numeroCaixa() const { return numero_caixa; }
    // The terminal's peripheral configuration as the last normal-mode show loaded it.
    const peripherals::TParametrizacaoPeriferico& parametrizacaoPeriferico() const {
        return parametroPeriferico;
    }

    // Handlers.
    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;
    void FormKeyDown(platform::VirtualKey& Key, Qt::KeyboardModifiers Shift) override;
    void B_SairClick() override;
    virtual void btnLocalizarClick();
    virtual void B_DetalhesEtiquetaClick();
    virtual void cbCodBarManualClick();
    virtual void edtCodBarExit();
    virtual void edtCodBarKeyDown(platform::VirtualKey& Key, Qt::KeyboardModifiers Shift);
    virtual void lblEnderecoClick();
    virtual void lblEnderecoMouseEnter();
    virtual void lblEnderecoMouseLeave();
    virtual void Q_LoteEntradaAfterOpen(data::TQuery& DataSet);
    virtual void Q_LoteEntradaAfterClose(data::TQuery& DataSet);
    virtual void Q_OperacoesAfterOpen(data::TQuery& DataSet);
    virtual void ComPort2AfterOpen();
    virtual void ComDataPacket2Packet(const QString& Str);
    // The reader's device went away while listening.
    virtual void ComPort2DeviceLost(const QString& porta, const QString& motivo);

protected:
    explicit TF_ConsultaEtiqueta(QWidget* owner = nullptr);

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void montarTela();
    QWidget* montarLeitura();
    QWidget* montarDetalhes();
    QWidget* montarHistorico();
    void vincular();

    void processarLeitura();
    // Runs a step of a read; when it fails, the box query is closed before the failure goes on.
    void semCaixaSeFalhar(const std::function<void()>& passo);
    void tocarSomOK();
    void abrirParametroCodigoBarras(const QString& colunaRelacionada, double campoChave);
    std::optional<QString> decodificar(const QString& leitura);
    double imprimeEmpresa();
    void localizarCaixa(const QString& numero);
    void recarregarHistorico(const QString& numeroCaixa);
    void limparHistorico();
    // Fills the alert with the message (and the headline, empty unless given), only OK visible,
    // and shows it modally; with NaoMostrar an alert already on screen takes the message without
    // being shown again.
    enum class SeJaVisivel { Mostrar, NaoMostrar };
    void mostrarAlertaOK(const QString& mensagem, SeJaVisivel seJaVisivel = SeJaVisivel::Mostrar,
                         const QString& titulo = {});
    void configurarLeitor();
    void criarLeitor();
    bool temLeitorSerial() const;
    void bloquearLeitor();
    void liberarLeitor();
    void fecharLeitor();
    void tentarReconectarLeitor();

    QString DadosEntrada;
    QString numero_caixa;
    // The box number this screen put into the code field for the box on display; empty once the
    // operator edits the field or another read begins.
    QString numeroExibido_;
    bool modoConsulta = false;
    // The left button went down on the address label and has not come up yet.
    bool enderecoPressionado_ = false;
    peripherals::TParametrizacaoPeriferico parametroPeriferico;
    // Retries the reader's port after its device went away, until it opens again.
    QTimer* reconexaoLeitor_ = nullptr;

    // Declared after the queries: they follow them and must go first.
    std::vector<std::unique_ptr<VinculoCampo>> vinculos_;
    int aposAbrirLote_ = 0;
    int aposFecharLote_ = 0;
    int aposAbrirOperacoes_ = 0;
};

}  // namespace korva::labels
