#include "korva/library/session_utilities.h"

#include <unistd.h>

#include <cerrno>

#include "korva/data/query.h"
#include "korva/library/data_module.h"
#include "korva/platform/text.h"

namespace korva::library {

namespace {

// The computer name fits the buffer the system is asked to fill.
constexpr std::size_t kComputerNameBuffer = 16;

// Blanks and control characters (everything up to the space) go from both ends.
QString trimmedOfControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20) {
        ++begin;
    }
    while (end > begin && text[end - 1].unicode() <= 0x20) {
        --end;
    }
    return text.mid(begin, end - begin);
}

bool needsComputerName(const QString& value) {
    const QString trimmed = trimmedOfControls(value);
    return trimmed.isEmpty() || trimmed == QLatin1String("Console") ||
           trimmed == QLatin1String("MS Sans Serif") || trimmed.size() <= 3 ||
           value.contains(QLatin1Char('?')) || value.contains(QChar(0x00ff));
}

}  // namespace

QString NomeEmpresa(double codigoEmpresa) {
    if (codigoEmpresa <= 0) {
        return QStringLiteral("<Todas>");
    }
    data::TQuery query(kDatabaseName);
    query.SQL().Add("select RAZAO_SOCIAL NOME from KORVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa");
    query.ParamByName("empresa").SetAsFloat(codigoEmpresa);
    query.Open();
    return platform::upperAsciiOnly(QString::fromStdString(query.FieldByName("NOME").AsString()));
}

engine::Value EmpresaAtual() {
    data::TQuery query(kDatabaseName);
    query.SQL().Add("select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual");
    query.Open();
    return engine::Value(query.FieldByName("EMPRESA").AsInteger());
}

double DataHoraServidor() {
    data::TQuery query(kDatabaseName);
    query.SQL().Add("SELECT SYSDATE \"Data\" FROM DUAL");
    query.Open();
    return query.FieldByName("Data").AsDateTime();
}

QString computerName() {
    char buffer[kComputerNameBuffer] = {};
    // A longer name comes back cut to the buffer (with an error on some systems): keep what fits.
    if (gethostname(buffer, kComputerNameBuffer) != 0 && errno != ENAMETOOLONG) {
        return {};
    }
    buffer[kComputerNameBuffer - 1] = '\0';
    return QString::fromLocal8Bit(buffer);
}

QString NomeTerminal() {
    const QString clientName = qEnvironmentVariable("ClientName");
    return platform::upperAsciiOnly(needsComputerName(clientName) ? computerName() : clientName);
}

}  // namespace korva::library
