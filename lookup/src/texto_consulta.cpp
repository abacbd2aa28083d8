/*
 * Builds the SQL text for the search dialogs: quoted column names, case-folded WHERE predicates
 * and ORDER BY lines. montarLayoutMarcado wraps a statement and appends two marker lines.
 * escreverWhere and escreverOrderBy find those markers with entradaDoMarcador and replace only the
 * lines after them, leaving the wrapped statement untouched. textoOrdenado instead works on one
 * flat statement, splitting it at its first where and order by words and toggling the sort
 * direction.
 */
#include "korva/lookup/texto_consulta.h"

#include <algorithm>

#include "korva/platform/text.h"

namespace korva::lookup {

namespace {

bool brancoOuControle(QChar c) {
    return c.unicode() <= 0x20;
}

// Only space and control codes are trimmed; the UTF-8 bytes of accented letters are 0x80 or above
// and are never trimmed.
bool brancoOuControle(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// Only the 26 ASCII capitals change; accented letters pass through.
std::string minusculasAZ(std::string texto) {
    for (char& c : texto) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return texto;
}

std::string aparar(const std::string& texto) {
    size_t inicio = 0;
    size_t fim = texto.size();
    while (inicio < fim && brancoOuControle(texto[inicio])) {
        ++inicio;
    }
    while (fim > inicio && brancoOuControle(texto[fim - 1])) {
        --fim;
    }
    return texto.substr(inicio, fim - inicio);
}

// A piece of the text by 1-based position and length; out-of-range parts give less or nothing.
std::string copiar(const std::string& texto, long posicao, long tamanho) {
    // copiar("abcdef", 0, 3) moves the start to position 1 and gives "abc"; substr itself shortens
    // a length that runs past the end.
    const long inicio = std::max(posicao, 1L) - 1;
    if (tamanho <= 0 || inicio >= static_cast<long>(texto.size())) {
        return {};
    }
    return texto.substr(static_cast<size_t>(inicio), static_cast<size_t>(tamanho));
}

// 1-based position of the first occurrence, 0 when absent.
long posicao(const std::string& texto, const std::string& procurado) {
    const size_t encontrado = texto.find(procurado);
    return encontrado == std::string::npos ? 0 : static_cast<long>(encontrado) + 1;
}

}  // namespace

// Both lists hold the same nine operators in different orders; the first one becomes the chosen
// operator when a list is loaded into an empty combo box.
QStringList operadoresPesquisa2() {
    return {kContendo,           kIniciado,
            kFinalizado,         QStringLiteral("="),
            QStringLiteral("<"), QStringLiteral("<="),
            QStringLiteral(">"), QStringLiteral(">="),
            QStringLiteral("<>")};
}

QStringList operadoresPesquisa5() {
    return {kIniciado,           kFinalizado,          kContendo,
            QStringLiteral("="), QStringLiteral("<"),  QStringLiteral("<="),
            QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
}

QString aparar(const QString& texto) {
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && brancoOuControle(texto[inicio])) {
        ++inicio;
    }
    while (fim > inicio && brancoOuControle(texto[fim - 1])) {
        --fim;
    }
    return texto.mid(inicio, fim - inicio);
}

QString minusculasAZ(const QString& texto) {
    QString resultado = texto;
    for (QChar& c : resultado) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
            c = QChar(c.unicode() - 'A' + 'a');
        }
    }
    return resultado;
}

QString nomeEntreAspas(const QString& nome) {
    QString dobrado = nome;
    // Inner quotes are doubled, so a"b becomes "a""b".
    dobrado.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + dobrado + QLatin1Char('"');
}

QString Predicado(const QString& operador, const QString& valor) {
    QString x = aparar(valor);
    // Doubling single quotes keeps the value one SQL literal, so O'Neil becomes 'O''Neil'; every
    // form ends with a space.
    x.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (operador == kContendo) {
        return QStringLiteral("LIKE '%") + x + QStringLiteral("%' ");
    }
    if (operador == kIniciado) {
        return QStringLiteral("LIKE '") + x + QStringLiteral("%' ");
    }
    if (operador == kFinalizado) {
        return QStringLiteral("LIKE '%") + x + QStringLiteral("' ");
    }
    return operador + QStringLiteral(" '") + x + QStringLiteral("' ");
}

QString entradaWhere(const QString& campo, TModoCaixa modo, const QString& operador, const QString& valor) {
    QString coluna = nomeEntreAspas(campo);
    QString comparado = valor;
    // Column and value are folded the same way: field Nome, value ana and Maiusculas give WHERE
    // Upper("Nome") compared with ANA.
    switch (modo) {
        case TModoCaixa::Maiusculas:
            coluna = QStringLiteral("Upper(") + coluna + QLatin1Char(')');
            comparado = platform::upperAsciiOnly(valor);
            break;
        case TModoCaixa::Minusculas:
            coluna = QStringLiteral("Lower(") + coluna + QLatin1Char(')');
            comparado = minusculasAZ(valor);
            break;
        case TModoCaixa::Identico:
            break;
    }
    return QStringLiteral("WHERE ") + coluna + QLatin1Char(' ') + Predicado(operador, comparado);
}

int entradaDoMarcador(const data::TStrings& texto, const QString& marcador) {
    const std::string procurado = marcador.toStdString();
    // Keeps the last matching line; the result is 0 both when nothing matches and when only the
    // first line does.
    int encontrada = 0;
    for (int i = 0; i < texto.Count(); ++i) {
        if (texto[i].find(procurado) != std::string::npos) {
            encontrada = i;
        }
    }
    return encontrada;
}

// The markers must stay last, WHERE before ORDER BY, because the writers below edit the text from
// them onward.
void montarLayoutMarcado(data::TStrings& texto, const QString& sql) {
    data::TStrings novo;
    novo.Add("SELECT * FROM (");
    novo.Add(sql.toStdString());
    novo.Add(")");
    novo.Add(kMarcadorWhere.toStdString());
    novo.Add(kMarcadorOrderBy.toStdString());
    texto.Assign(novo);
}

void escreverWhere(data::TStrings& texto, const QString& entrada) {
    const int w = entradaDoMarcador(texto, kMarcadorWhere);
    const int o = entradaDoMarcador(texto, kMarcadorOrderBy);
    // Trace: with the markers at 3 and 4, one line is deleted and marker and condition are
    // inserted at 3 and 4, moving the ORDER BY marker to 5; the next call deletes two lines, so
    // only one condition is kept.
    for (int i = 0; i < o - w; ++i) {
        texto.Delete(w);
    }
    texto.Insert(w, kMarcadorWhere.toStdString());
    texto.Insert(w + 1, entrada.toStdString());
}

void escreverOrderBy(data::TStrings& texto, const QString& campo) {
    const int o = entradaDoMarcador(texto, kMarcadorOrderBy);
    // Drops everything from the ORDER BY marker on, then re-adds marker and clause, so only one
    // ORDER BY remains.
    while (texto.Count() > o) {
        texto.Delete(o);
    }
    texto.Add(kMarcadorOrderBy.toStdString());
    texto.Add((QStringLiteral("ORDER BY ") + nomeEntreAspas(campo)).toStdString());
}

std::string textoOrdenado(const std::string& s, const QString& campo) {
    const std::string minusculo = minusculasAZ(s);
    // The search runs on the ASCII-lowercased copy, so WHERE and Where match too, but pieces are
    // copied from s to keep their case.
    const long w = posicao(minusculo, "where");
    const long o = posicao(minusculo, "order by");
    const long tamanho = static_cast<long>(s.size());

    std::string cabeca = s;
    std::string condicao;
    std::string ordem;
    if (w > 0 && o == 0) {
        // The condition runs from just past "where " to two characters before the end of s; the
        // head is everything before where.
        condicao = copiar(s, w + 6, tamanho - 2 - (w + 6) + 1);
        cabeca = copiar(s, 1, w - 1);
    } else if (o > 0 && w == 0) {
        ordem = copiar(s, o + 9, tamanho - 2 - (o + 9) + 1);
        cabeca = copiar(s, 1, o - 1);
    } else if (w > 0 && o > 0) {
        condicao = copiar(s, w + 6, o - (w + 6));
        ordem = copiar(s, o + 9, tamanho - 2 - (o + 9) + 1);
        cabeca = copiar(s, 1, w - 1);
    }

    std::string novo = cabeca;
    if (!condicao.empty()) {
        novo += " where " + aparar(condicao);
    }
    const std::string q = nomeEntreAspas(campo).toStdString();
    // A statement already ascending on this same column flips to descending; anything else gives
    // ascending.
    const std::string direcao = s.find(" order by " + q + " ASC /* ORDER ASC */") != std::string::npos
                                    ? " DESC /* ORDER DESC */"
                                    : " ASC /* ORDER ASC */";
    // No order by is written only when the old order text is exactly the quoted name.
    if (ordem != q) {
        novo += " order by " + q + direcao;
    }
    return novo;
}

}  // namespace korva::lookup
