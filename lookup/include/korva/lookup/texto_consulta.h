#pragma once
// The query texts the lookup dialogs write: the marked layout with its WHERE and ORDER BY regions,
// the comparison text of a search (the value always a quoted literal) and the cut that the
// column-title sort of TF_PesquisaGlobal makes at the first "where" and "order by".
#include <QString>
#include <QStringList>
#include <string>

#include "korva/data/strings.h"

namespace korva::lookup {

// Every query of the lookup dialogs runs on the shared database.
inline constexpr const char* kBaseDados = "Data_Base";

// The longest search value an edit box takes (the toolkit's own limit is 32,767 characters).
inline constexpr int kTamanhoMaximoPesquisa = 1000000;

inline const QString kMarcadorWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString kMarcadorOrderBy = QStringLiteral("/* Clausula ORDER BY */");

// The operators of the search, by their texts.
inline const QString kContendo = QStringLiteral("Contendo");
inline const QString kIniciado = QStringLiteral("Iniciado");
inline const QString kFinalizado = QStringLiteral("Finalizado");
// The operator list of TF_PesquisaGlobal2, and the one of TF_PesquisaGlobal5 and its report.
QStringList operadoresPesquisa2();
QStringList operadoresPesquisa5();

enum class TModoCaixa { Maiusculas, Minusculas, Identico };

// Leading and trailing blanks and control characters removed.
QString aparar(const QString& texto);
// Changes only the letters A to Z.
QString minusculasAZ(const QString& texto);
// A column name as a quoted identifier: in double quotes, a double quote inside it doubled.
QString nomeEntreAspas(const QString& nome);

// The comparison that follows the column in a WHERE entry. The value, trimmed and with every
// single quote doubled, reaches the server only as a quoted text literal.
QString Predicado(const QString& operador, const QString& valor);

// "WHERE " + the column expression of the case mode + " " + the comparison.
QString entradaWhere(const QString& campo, TModoCaixa modo, const QString& operador, const QString& valor);

// The entry of the given marker: the last entry holding it, or entry 0 when none does.
int entradaDoMarcador(const data::TStrings& texto, const QString& marcador);

// The marked layout of TF_PesquisaGlobal2 and TF_PesquisaGlobal5 (five entries).
void montarLayoutMarcado(data::TStrings& texto, const QString& sql);

// Replaces the WHERE region (and its marker) by the marker and one WHERE entry.
void escreverWhere(data::TStrings& texto, const QString& entrada);
// Replaces everything from the ORDER BY marker on by the marker and one ORDER BY entry.
void escreverOrderBy(data::TStrings& texto, const QString& campo);

// The text the column-title sort of TF_PesquisaGlobal writes for a query text (the lines joined,
// each followed by CR LF) when the column named `campo` is clicked.
std::string textoOrdenado(const std::string& texto, const QString& campo);

}  // namespace korva::lookup
