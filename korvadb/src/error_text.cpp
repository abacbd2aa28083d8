// korva.pkg_erro.mensagem_erro: words a failure's text for the operator, in Portuguese.
#include <cctype>
#include <map>
#include <optional>
#include <string>

#include "routines.h"

namespace korva::korvadb::detail {

namespace {

// One server code found in a text: its number and the span of "ORA-" plus its digits.
struct ServerCode {
    int code = 0;
    std::size_t start = 0;  // where "ORA-" begins
    std::size_t end = 0;    // just after the five digits
};

// The first "ORA-nnnnn" in the text.
std::optional<ServerCode> findServerCode(const std::string& text) {
    // Tries each "ORA-" in turn and skips one that is not followed by five digits, e.g. "ORA-12
    // then ORA-00942: x" yields 942. Reading stops at five digits.
    for (std::size_t at = text.find("ORA-"); at != std::string::npos; at = text.find("ORA-", at + 1)) {
        std::size_t digits = at + 4;
        int code = 0;
        std::size_t count = 0;
        while (digits < text.size() && count < 5 && std::isdigit(static_cast<unsigned char>(text[digits]))) {
            code = code * 10 + (text[digits] - '0');
            ++digits;
            ++count;
        }
        if (count == 5) {
            return ServerCode{code, at, digits};
        }
    }
    return std::nullopt;
}

// A text made only of blanks, tabs or line breaks comes back empty.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The message after "ORA-nnnnn:" up to the end of its line.
std::string detailOf(const std::string& text, const ServerCode& code) {
    // Skips the colon after the code if there is one, e.g. "ORA-00942: table or view does not
    // exist\n..." gives "table or view does not exist".
    std::size_t from = code.end;
    if (from < text.size() && text[from] == ':') {
        ++from;
    }
    const std::size_t lineEnd = text.find('\n', from);
    return trim(text.substr(from, lineEnd == std::string::npos ? std::string::npos : lineEnd - from));
}

// The object a message names: the last ": "-separated word ("...: KORVA_PCP.X"), else the quoted
// name ("\"L\".\"COL\": invalid identifier", "identifier 'X' must be declared").
std::string objectOf(const std::string& detail) {
    // A tail after the last ": " is taken only when it is one word; a tail with a space falls
    // through to the quoted-name search.
    const std::size_t colon = detail.rfind(": ");
    if (colon != std::string::npos) {
        const std::string tail = trim(detail.substr(colon + 2));
        if (!tail.empty() && tail.find(' ') == std::string::npos) {
            return tail;
        }
    }
    const std::size_t open = detail.find_first_of("\"'");
    if (open == std::string::npos) {
        return {};
    }
    // The name ends at the next quote of the same kind as the opening one, so double and single
    // quotes are not mixed.
    const std::size_t close = detail.find(detail[open], open + 1);
    if (close == std::string::npos) {
        return {};
    }
    std::size_t last = close;
    // Take a dotted run of quoted parts: "A"."B".
    while (last + 2 < detail.size() && detail[last + 1] == '.' && detail[last + 2] == detail[open]) {
        const std::size_t next = detail.find(detail[open], last + 3);
        if (next == std::string::npos) {
            break;
        }
        last = next;
    }
    std::string name;
    // Copies the span without its quote characters, turning "L"."COL" into L.COL, and 'X' into X.
    for (std::size_t i = open; i <= last; ++i) {
        if (detail[i] != detail[open]) {
            name.push_back(detail[i]);
        }
    }
    return name;
}

// A user message raised by a routine, without its code prefix and without the call stack lines
// that may follow it.
std::string userMessage(const std::string& text, const ServerCode& code) {
    // For "ORA-20100: CTB_ONLINE - ...\nORA-06512: ..." this keeps "CTB_ONLINE - ...": everything
    // up to the first line that starts with ORA-, so a message of several lines is kept up to
    // there.
    std::size_t from = code.end;
    if (from < text.size() && text[from] == ':') {
        ++from;
    }
    std::string rest = text.substr(from);
    const std::size_t stack = rest.find("\nORA-");
    if (stack != std::string::npos) {
        rest.erase(stack);
    }
    return trim(rest);
}

// With an object the sentence ends with it and a period, e.g. "...: KORVA_PCP.X."; without one the
// sentence written for that case is used.
std::string naming(const std::string& withObject, const std::string& object, const std::string& without) {
    return object.empty() ? without : withObject + object + ".";
}

// The object is used only for codes 942, 904, 1031, 6550 and 1400. Any code not listed gives
// nullopt, and the caller then returns the original text.
std::optional<std::string> sentenceFor(int code, const std::string& object) {
    switch (code) {
        case 3114:
            return "Não há conexão com o banco de dados. Verifique a rede e conecte-se novamente.";
        case 3113:
            return "A conexão com o banco de dados foi perdida. Conecte-se novamente.";
        case 1017:
            return "Usuário ou senha inválidos. Acesso negado.";
        case 28000:
            return "O usuário está bloqueado. Procure o administrador do sistema.";
        case 1924:
        case 1979:
            return "Não foi possível habilitar o papel de acesso do sistema: papel não concedido ou senha do "
                   "papel "
                   "inválida.";
        case 942:
            return naming("A tabela ou visão não existe no banco de dados: ", object,
                          "A tabela ou visão não existe no banco de dados.");
        case 904:
            return naming("A coluna não existe no banco de dados: ", object,
                          "A coluna informada não existe no banco de dados.");
        case 1031:
            return naming("Usuário sem permissão para esta operação em ", object,
                          "Usuário sem permissão para esta operação.");
        case 6550:
            return naming("Rotina não encontrada no banco de dados: ", object,
                          "Rotina não encontrada no banco de dados.");
        case 1:
            return "Registro duplicado: já existe um registro com esta chave.";
        case 1400:
            return naming("Campo obrigatório não informado: ", object, "Campo obrigatório não informado.");
        case 2291:
            return "Registro relacionado não encontrado: verifique os códigos informados.";
        case 2292:
            return "O registro não pode ser excluído porque existem outros registros ligados a ele.";
        case 54:
            return "O registro está em uso por outro usuário. Aguarde alguns instantes e tente novamente.";
        case 1722:
            return "Número inválido: o valor informado não é um número.";
        case 1476:
            return "Divisão por zero.";
        case 1861:
        case 1843:
        case 1847:
        case 1858:
            return "Data inválida: o valor informado não corresponde ao formato de data esperado.";
        case 1008:
            return "Nem todos os parâmetros da consulta foram informados.";
        case 1115:
            return "Erro de leitura no arquivo do banco de dados.";
        case 900:
        case 933:
        case 936:
            return "Comando SQL inválido.";
        case 600:
            return "Erro interno do banco de dados. Informe o suporte.";
        default:
            return std::nullopt;
    }
}

}  // namespace

// A null message gives null. A text without a five-digit code comes back unchanged. Otherwise the
// first code decides between the routine's own message and the fixed sentence.
engine::Value wordErrorMessage(const engine::Value& message) {
    if (message.isNull()) {
        return {};
    }
    const std::string text = message.toText();
    const std::optional<ServerCode> code = findServerCode(text);
    if (!code) {
        return engine::Value(text);
    }
    // Codes 20000 to 20999 are messages raised by routines, such as the 20100 of
    // validatePendingEntries; they are shown as written, without the code or the stack lines.
    if (code->code >= 20000 && code->code <= 20999) {
        return engine::Value(userMessage(text, *code));
    }
    const std::optional<std::string> sentence = sentenceFor(code->code, objectOf(detailOf(text, *code)));
    // A known code whose sentence is missing falls back to the full original text.
    return engine::Value(sentence ? *sentence : text);
}

}  // namespace korva::korvadb::detail
