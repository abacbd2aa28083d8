/*
 * Runs the handover: Database1 drops its own connection, takes the host's handle, reads and
 * deletes the marked rows through that connection, and then makes them its parameter list. The
 * handle has to be adopted before LerParametrosSessao, because the select and the delete run on
 * it. The LANGUAGE parameter then picks the dispatcher's language.
 */
#include "korva/library/session_handover.h"

#include <charconv>

#include "korva/data/database.h"
#include "korva/data/query.h"
#include "korva/engine/error.h"
#include "korva/library/data_module.h"

namespace korva::library {

namespace {

const std::string kHandoverMarker = "*BDE*";

std::string withoutMarker(std::string name) {
    // Every occurrence is removed, so "*BDE*SERVER NAME" gives "SERVER NAME". The search resumes
    // at the same position because erasing shifts the rest of the name left.
    for (auto at = name.find(kHandoverMarker); at != std::string::npos; at = name.find(kHandoverMarker, at)) {
        name.erase(at, kHandoverMarker.size());
    }
    return name;
}

// The database layer refuses a number that names no open connection. 0 names none either, though
// for the database it would only mean "drop the connection".
void adoptHostHandle(data::TDatabase& database, uint32_t connectionHandle) {
    if (connectionHandle == 0) {
        throw engine::invalidHandleError(0);
    }
    database.SetHandle(connectionHandle);
}

}  // namespace

std::string LerParametrosSessao() {
    data::TQuery query("data_base");
    query.SQL().Add("select * from korva.korva_session where name like '*BDE*%' order by n_value");
    query.Open();
    data::TStrings lines;
    for (; !query.Eof(); query.Next()) {
        lines.Add(withoutMarker(query.FieldByName("name").AsString()) + "=" +
                  query.FieldByName("c_value").AsString());
    }
    const std::string text = lines.Text();
    query.SQL().SetText("delete korva.korva_session where name like '*BDE*%'");
    query.ExecSQL();
    return text;
}

// Only spaces are trimmed and one leading "+" is allowed: " +3 " gives 3, while "3x", "" and a
// missing LANGUAGE give 1.
int languageOf(const data::TStrings& params) {
    if (params.IndexOfName("LANGUAGE") < 0) {
        return 1;
    }
    const std::string text = params.Values("LANGUAGE");
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    if (first == std::string::npos) {
        return 1;
    }
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    if (*begin == '+') {
        ++begin;
    }
    int language = 0;
    const auto [stop, error] = std::from_chars(begin, end, language);
    return error == std::errc() && stop == end ? language : 1;
}

void handOverSession(TDataModule_Library& module, uint32_t connectionHandle) {
    data::TDatabase& database = module.Database1();
    database.CloseDataSets();
    database.Close();
    adoptHostHandle(database, connectionHandle);
    const std::string parameters = LerParametrosSessao();
    // The parameter list is replaced while Database1 holds handle 0, and the host's handle is set
    // again afterwards.
    database.SetHandle(0);
    database.Params().SetText(parameters);
    database.SetHandle(connectionHandle);
    // A number missing from the dispatcher's table leaves the active language unchanged.
    module.siLangDispatcher_Main->SetActiveLanguage(languageOf(database.Params()));
}

}  // namespace korva::library
