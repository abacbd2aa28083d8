/*
 * Drives a search dialog over the base form's Query: the chosen field, operator, case radio and
 * typed text go through entradaWhere into the WHERE section of Query's SQL, and then the query is
 * closed and reopened. preencherCampos fills the field list from an open Query, and until a field
 * is chosen escreverClausulaWhere refuses to build a condition. Clicks on grid titles rewrite the
 * ORDER BY section the same way. The other methods read the current row or test for a single
 * result.
 */
#include "korva/lookup/pesquisa_predicado.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>

#include "korva/data/error.h"
#include "korva/lookup/grade_consulta.h"
#include "korva/platform/message_box.h"

namespace korva::lookup {

namespace {

// The parent is set at creation, so the three radios are siblings and Qt's auto-exclusive grouping
// keeps only one checked.
QRadioButton* radioCaixa(QWidget* pai, const QString& nome, const QString& texto) {
    auto* radio = new QRadioButton(texto, pai);
    radio->setObjectName(nome);
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPixelSize(11);
    fonte.setBold(true);
    radio->setFont(fonte);
    return radio;
}

}  // namespace

TF_PesquisaPredicado::TF_PesquisaPredicado(QWidget* owner, const QString& nome, const QString& nomeBarra,
                                           int larguraBotoes, bool figuraSobreTexto,
                                           const QStringList& operadores)
    : TF_PesquisaBase(owner, nome, nomeBarra, larguraBotoes, figuraSobreTexto) {
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The designed widths, widened when the names need more room in this font.
    ComboBox1->setMinimumWidth(145);
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setMinimumWidth(81);
    ComboBox2->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    QFont negrito = ComboBox2->font();
    negrito.setBold(true);
    ComboBox2->setFont(negrito);
    ComboBox2->addItems(operadores);
    // This must follow addItems, since only then does the size hint cover the widest operator; 81
    // stays the floor.
    ComboBox2->setMinimumWidth(std::max(81, ComboBox2->sizeHint().width()));  // every operator readable
    Word_Search = new QLineEdit(this);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setFixedWidth(196);
    Word_Search->setMaxLength(kTamanhoMaximoPesquisa);
    RadioMaiuscula = radioCaixa(this, QStringLiteral("RadioMaiuscula"), QStringLiteral("&Maiúsculas"));
    RadioMinuscula = radioCaixa(this, QStringLiteral("RadioMinuscula"), QStringLiteral("Mi&núsculas"));
    RadioIdentico = radioCaixa(this, QStringLiteral("RadioIdentico"), QStringLiteral("&Idêntico"));
    // modoCaixa gives Maiusculas until another radio is picked.
    RadioMaiuscula->setChecked(true);
    grade_ = new TGradeConsulta(Query, this);
}

TModoCaixa TF_PesquisaPredicado::modoCaixa() const {
    if (RadioMaiuscula->isChecked()) {
        return TModoCaixa::Maiusculas;
    }
    if (RadioMinuscula->isChecked()) {
        return TModoCaixa::Minusculas;
    }
    return TModoCaixa::Identico;
}

void TF_PesquisaPredicado::escreverClausulaWhere() {
    // Index -1 means no field is chosen, as after clear on a Query with no fields; the error is
    // raised before the SQL is touched.
    if (ComboBox1->currentIndex() < 0) {
        throw data::ClientError("Escolha a coluna da pesquisa.");
    }
    escreverWhere(Query.SQL(), entradaWhere(ComboBox1->currentText(), modoCaixa(), ComboBox2->currentText(),
                                            Word_Search->text()));
}

void TF_PesquisaPredicado::escreverPesquisa() {
    // ocupado lives until return, by exception too; if the clause throws, Query stays open on its
    // old SQL.
    TCursorOcupado ocupado;
    escreverClausulaWhere();
    Query.Close();
    Query.Open();
}

void TF_PesquisaPredicado::ordenarPorTitulo(int coluna) {
    TCursorOcupado ocupado;
    const QString campo = grade_->modelo()->nomeCampo(coluna);
    escreverOrderBy(Query.SQL(), campo);
    Query.Close();
    Query.Open();
}

void TF_PesquisaPredicado::preencherCampos() {
    ComboBox1->clear();
    // After clear, the first name added becomes the current item, so a Query with fields leaves
    // its first field chosen.
    for (const std::string& nome : Query.FieldNames()) {
        ComboBox1->addItem(QString::fromStdString(nome));
    }
}

void TF_PesquisaPredicado::selecionarPosicao(QComboBox* lista, int posicao) {
    // Positions are 1-based: with five items, 3 selects index 2, while 0 or 6 clears the
    // selection.
    lista->setCurrentIndex(posicao >= 1 && posicao <= lista->count() ? posicao - 1 : -1);
}

void TF_PesquisaPredicado::aoAceitar() {
    grade_->posicionarConsulta();
}

engine::Value TF_PesquisaPredicado::valorDaLinhaAtual(int campo) {
    if (!Query.Active() || Query.IsEmpty()) {
        return {};
    }
    return Query.Fields(campo).AsVariant();
}

bool TF_PesquisaPredicado::umaLinhaSo() {
    if (!Query.Active() || Query.IsEmpty()) {
        return false;
    }
    // With one row fetched and more pending, FetchMore(1) brings a second, so the count is 2 and
    // the answer false; with nothing more it stays 1 and the answer is true.
    if (Query.FetchedCount() < 2 && !Query.AllFetched()) {
        Query.FetchMore(1);
    }
    return Query.FetchedCount() == 1;
}

}  // namespace korva::lookup
