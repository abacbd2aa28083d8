/*
 * Runs SQL through a named database's driver connection and presents the result as a browsable
 * dataset. The SQL text lives in the sql_ line list, whose hooks close the query and rebuild the
 * parameter list when the text changes. Open binds the parameters, opens a cursor, maps the
 * columns onto reusable TField objects and fetches the first row. Navigation, bookmarks and
 * RecordCount pull further rows from the cursor into rows_ only as needed, and the cursor is
 * dropped once it is exhausted. Edits work on a copy of the current row in editBuffer_, which Post
 * writes back into rows_ and Cancel discards.
 */
#include "korva/data/query.h"

#include "convert.h"
#include "korva/data/database.h"
#include "korva/data/error.h"
#include "sql_names.h"

namespace korva::data {

TQuery::TQuery() {
    // Changing the text of an open query closes it first; the parameters follow the new text.
    sql_.OnChanging = [this] { Close(); };
    // The lines are joined with '\n' and scanned again for :name parameters.
    sql_.OnChange = [this] {
        sqlText_ = sql_.Joined();
        rebuildParams();
    };
}

TQuery::TQuery(const std::string& databaseName) : TQuery() {
    databaseName_ = databaseName;
}

TQuery::~TQuery() {
    closeQuietly();
}

// Prefix for every error message, empty when the query has no Name.
std::string TQuery::describe() const {
    return Name.empty() ? std::string() : Name + ": ";
}

void TQuery::SetDatabaseName(const std::string& name) {
    if (Active()) {
        throw ClientError(describe() + "Cannot perform this operation on an open dataset");
    }
    databaseName_ = name;
}

// ---- parameters ----

void TQuery::rebuildParams() {
    // For each name in the new text, the old parameter of that name (compared with sameName) is
    // moved over, so its value and bound flag survive. Names no longer used are dropped. Example:
    // ":A, :B" becomes ":b, :C", so B is kept, still spelt "B", C is new and A is gone.
    std::vector<std::unique_ptr<TParam>> rebuilt;
    for (auto& name : parameterNames(sqlText_)) {
        std::unique_ptr<TParam> param;
        for (auto& old : params_) {
            // A moved-from slot is null, so the check stops one parameter from being taken twice.
            if (old && sameName(old->Name(), name)) {
                param = std::move(old);  // keeps its value
                break;
            }
        }
        rebuilt.push_back(param ? std::move(param) : std::make_unique<TParam>(name));
    }
    params_ = std::move(rebuilt);
}

TParam& TQuery::Params(int index) {
    if (index < 0 || index >= ParamCount()) {
        throw ClientError(describe() + "Parameter index out of bounds (" + std::to_string(index) + ")");
    }
    return *params_[static_cast<size_t>(index)];
}

TParam* TQuery::FindParam(std::string_view name) {
    for (auto& param : params_) {
        if (sameName(param->Name(), name)) {
            return param.get();
        }
    }
    return nullptr;
}

TParam& TQuery::ParamByName(std::string_view name) {
    TParam* param = FindParam(name);
    if (!param) {
        throw ClientError(describe() + "Parameter '" + std::string(name) + "' not found");
    }
    return *param;
}

// Unbound parameters are left out. A conversion error from Value() is rethrown with the
// parameter's name added.
engine::Params TQuery::boundParams() const {
    engine::Params params;
    for (const auto& param : params_) {
        if (!param->Bound()) {
            continue;  // the server names what is missing
        }
        try {
            params.set(param->Name(), param->Value());
        } catch (const ClientError& error) {
            throw ClientError(describe() + "Parameter '" + param->Name() + "': " + error.what());
        }
    }
    return params;
}

// ---- opening and closing ----

TDatabase& TQuery::resolveDatabase() const {
    if (databaseName_.empty()) {
        throw ClientError(describe() + "Database name missing");
    }
    return DatabaseByName(databaseName_);
}

// The cursor is opened before any state changes, so a failure up to that point leaves the dataset
// inactive. After that, a failure in bindFields or the first fetch is undone by release() and
// rethrown. Events fire only after success, and AfterScroll fires only when a row exists.
void TQuery::Open() {
    if (Active()) {
        return;
    }
    // Empty or whitespace-only text is refused before any database lookup.
    if (sqlText_.find_first_not_of(" \t\r\n") == std::string::npos) {
        throw ClientError(describe() + "No SQL statement available");
    }
    TDatabase& database = resolveDatabase();
    DriverConnection& connection = database.RequireConnection();
    const engine::Params params = boundParams();
    cursor_ = connection.query(sqlText_, params);

    connection_ = database.Connection();
    database_ = &database;
    database.attach(this);
    state_ = TDataSetState::dsBrowse;
    exhausted_ = false;
    try {
        bindFields(cursor_->columns());
        // When no first row comes back, current_ and eof_ are not touched here.
        if (fetchRow()) {
            current_ = 0;
            eof_ = false;
        }
    } catch (...) {
        release();
        throw;
    }
    OnDataChange(*this, nullptr);
    AfterOpen(*this);
    if (!IsEmpty()) {
        AfterScroll(*this);
    }
}

// allFields_ keeps every TField ever created, so fields obtained earlier stay valid across reopen.
// Each column takes the first still-unbound field with exactly the same name (plain ==, unlike
// FindField's sameName), or else a new field. The index_ < 0 test gives duplicate column names
// separate fields: columns [ID, ID] create two fields on the first open, and both are reused on
// the next.
void TQuery::bindFields(const std::vector<engine::ColumnInfo>& columns) {
    fields_.clear();
    for (auto& field : allFields_) {
        field->index_ = -1;
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        TField* bound = nullptr;
        for (auto& field : allFields_) {
            if (field->index_ < 0 && field->name_ == columns[i].name) {
                bound = field.get();
                break;
            }
        }
        if (!bound) {
            allFields_.push_back(std::make_unique<TField>(*this, columns[i].name));
            bound = allFields_.back().get();
        }
        // index_ is the field's slot in each row vector, and -1 marks a field that belongs to no
        // current result.
        bound->index_ = static_cast<int>(i);
        bound->dataType_ = fieldTypeOf(columns[i].type);
        fields_.push_back(bound);
    }
}

// Unlike closeQuietly, which the destructor uses, Close fires OnDataChange and AfterClose.
void TQuery::Close() {
    if (!Active()) {
        return;
    }
    release();
    OnDataChange(*this, nullptr);
    AfterClose(*this);
}

void TQuery::closeQuietly() {
    if (Active()) {
        release();
    }
}

// Resets everything Open set up. The fields are unbound before fields_ is cleared, so stale TField
// pointers no longer index rows, and the database is detached only when it was attached.
void TQuery::release() {
    cursor_.reset();
    rows_.clear();
    editBuffer_.clear();
    for (TField* field : fields_) {
        field->index_ = -1;
    }
    fields_.clear();
    if (database_) {
        database_->detach(this);
    }
    database_ = nullptr;
    connection_.reset();
    state_ = TDataSetState::dsInactive;
    current_ = -1;
    exhausted_ = true;
    eof_ = true;
    bof_ = true;
}

void TQuery::SetActive(bool active) {
    if (active) {
        Open();
    } else {
        Close();
    }
}

// Needs no open dataset and leaves the dataset's state alone. Only rowsAffected_ changes.
void TQuery::ExecSQL() {
    if (sqlText_.find_first_not_of(" \t\r\n") == std::string::npos) {
        throw ClientError(describe() + "No SQL statement available");
    }
    TDatabase& database = resolveDatabase();
    DriverConnection& connection = database.RequireConnection();
    rowsAffected_ = connection.execute(sqlText_, boundParams());
}

// ---- rows ----

bool TQuery::fetchRow() {
    if (exhausted_ || !cursor_) {
        return false;
    }
    bool more = false;
    // A failing next() marks the result exhausted and drops the cursor, so later fetches return
    // false instead of calling the failed cursor again.
    try {
        more = cursor_->next();
    } catch (...) {
        exhausted_ = true;
        cursor_.reset();
        throw;
    }
    if (!more) {
        exhausted_ = true;
        cursor_.reset();  // frees the server's statement once the result is read
        return false;
    }
    // One value per bound field, read by column index i.
    std::vector<engine::Value> row;
    row.reserve(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i) {
        row.push_back(cursor_->value(i));
    }
    rows_.push_back(std::move(row));
    return true;
}

// Fetches until index row exists or the cursor ends. Example: with 3 rows held and row=5, up to
// three fetches add indices 3, 4 and 5. A negative row fetches nothing and returns false.
bool TQuery::ensureFetched(int64_t row) {
    while (static_cast<int64_t>(rows_.size()) <= row && fetchRow()) {
    }
    return row >= 0 && row < static_cast<int64_t>(rows_.size());
}

void TQuery::checkActive() const {
    if (!Active()) {
        throw ClientError(describe() + "Cannot perform this operation on a closed dataset");
    }
}

// A pending edit is posted before any move, so leaving a row never loses its edit.
void TQuery::checkBrowseMode() {
    checkActive();
    if (state_ == TDataSetState::dsEdit) {
        Post();
    }
}

void TQuery::scrolled() {
    OnDataChange(*this, nullptr);
    AfterScroll(*this);
}

void TQuery::moveTo(int64_t row) {
    current_ = row;
    eof_ = false;
    bof_ = false;
    scrolled();
}

// Fetches nothing. rows_ already holds at least the row fetched at open, if there was one.
void TQuery::First() {
    checkBrowseMode();
    current_ = rows_.empty() ? -1 : 0;
    eof_ = rows_.empty();
    bof_ = true;
    scrolled();
}

void TQuery::Next() {
    checkBrowseMode();
    // At the end, eof_ is set without moving or firing events, so current_ stays on the last row.
    if (eof_) {
        return;
    }
    if (ensureFetched(current_ + 1)) {
        moveTo(current_ + 1);
    } else {
        eof_ = true;
    }
}

void TQuery::Prior() {
    checkBrowseMode();
    if (bof_) {
        return;
    }
    // On row 0, bof_ is set with no move and no events.
    if (current_ > 0) {
        moveTo(current_ - 1);
    } else {
        bof_ = true;
    }
}

bool TQuery::Eof() const {
    return !Active() || eof_;
}

bool TQuery::Bof() const {
    return !Active() || bof_;
}

bool TQuery::IsEmpty() const {
    return !Active() || rows_.empty();
}

// One-based, and 0 when inactive or when there is no current row.
int64_t TQuery::RecNo() const {
    return Active() && current_ >= 0 ? current_ + 1 : 0;
}

void TQuery::SetRecNo(int64_t recNo) {
    checkBrowseMode();
    // recNo is one-based. A recNo of 0 or less asks for a negative index, which always fails with
    // "Record not found".
    if (!ensureFetched(recNo - 1)) {
        throw ClientError(describe() + "Record not found");
    }
    moveTo(recNo - 1);
}

int64_t TQuery::RecordCount() {
    checkActive();
    // Drains the cursor, which frees it, so the count is exact.
    while (fetchRow()) {
    }
    return FetchedCount();
}

int64_t TQuery::FetchMore(int64_t count) {
    checkActive();
    int64_t fetched = 0;
    // Returns the number actually fetched, which is fewer than count when the result ends. A count
    // of 0 or less fetches nothing.
    while (fetched < count && fetchRow()) {
        ++fetched;
    }
    return fetched;
}

// Reads only rows already fetched and never fetches. It also ignores editBuffer_.
const engine::Value& TQuery::ValueAt(int64_t row, int field) const {
    checkActive();
    if (row < 0 || row >= FetchedCount() || field < 0 || field >= FieldCount()) {
        throw ClientError(describe() + "Row " + std::to_string(row) + ", field " + std::to_string(field) +
                          " is not in the fetched result");
    }
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(field)];
}

// ---- bookmarks ----

TBookmark TQuery::GetBookmark() const {
    TBookmark bookmark;
    // The bookmark stays default when inactive or when there is no current row. Otherwise it holds
    // the zero-based row index.
    if (Active() && current_ >= 0) {
        bookmark.row = current_;
    }
    return bookmark;
}

bool TQuery::BookmarkValid(const TBookmark& bookmark) {
    // May fetch rows to reach the bookmarked index.
    return Active() && !bookmark.IsNull() && ensureFetched(bookmark.row);
}

void TQuery::GotoBookmark(const TBookmark& bookmark) {
    checkBrowseMode();
    if (bookmark.IsNull()) {
        throw ClientError(describe() + "Invalid bookmark");
    }
    if (!ensureFetched(bookmark.row)) {
        throw ClientError(describe() + "Record not found");
    }
    moveTo(bookmark.row);
}

// ---- fields ----

TField& TQuery::Fields(int index) {
    checkActive();
    if (index < 0 || index >= FieldCount()) {
        throw ClientError(describe() + "Field index out of range (" + std::to_string(index) + ")");
    }
    return *fields_[static_cast<size_t>(index)];
}

// Needs no open dataset: fields_ is empty when closed, so the result is nullptr.
TField* TQuery::FindField(std::string_view name) {
    for (TField* field : fields_) {
        if (sameName(field->FieldName(), name)) {
            return field;
        }
    }
    return nullptr;
}

TField& TQuery::FieldByName(std::string_view name) {
    checkActive();
    TField* field = FindField(name);
    if (!field) {
        throw ClientError(describe() + "Field '" + std::string(name) + "' not found");
    }
    return *field;
}

std::vector<std::string> TQuery::FieldNames() const {
    std::vector<std::string> names;
    for (const TField* field : fields_) {
        names.push_back(field->FieldName());
    }
    return names;
}

// There is no index check here, so callers must pass an index below FieldCount(). Outside edit
// state, nullptr means there is no current row.
const engine::Value* TQuery::currentValue(int index) const {
    if (state_ == TDataSetState::dsEdit) {
        return &editBuffer_[static_cast<size_t>(index)];
    }
    if (current_ < 0) {
        return nullptr;
    }
    return &rows_[static_cast<size_t>(current_)][static_cast<size_t>(index)];
}

// ---- local edits ----

void TQuery::Edit() {
    checkActive();
    if (state_ == TDataSetState::dsEdit) {
        return;
    }
    if (current_ < 0) {
        throw ClientError(describe() + "Cannot edit an empty dataset");
    }
    // Edit works on a copy of the current row, and rows_ is untouched until Post.
    editBuffer_ = rows_[static_cast<size_t>(current_)];
    state_ = TDataSetState::dsEdit;
}

engine::Value& TQuery::editValue(int index) {
    checkActive();
    if (state_ != TDataSetState::dsEdit) {
        throw ClientError(describe() + "Dataset not in edit or insert mode");
    }
    return editBuffer_[static_cast<size_t>(index)];
}

void TQuery::Post() {
    if (state_ != TDataSetState::dsEdit) {
        return;
    }
    // Only the local row in rows_ changes.
    rows_[static_cast<size_t>(current_)] = std::move(editBuffer_);
    editBuffer_.clear();
    state_ = TDataSetState::dsBrowse;
    OnDataChange(*this, nullptr);
}

void TQuery::Cancel() {
    if (state_ != TDataSetState::dsEdit) {
        return;
    }
    editBuffer_.clear();
    state_ = TDataSetState::dsBrowse;
    OnDataChange(*this, nullptr);
}

}  // namespace korva::data
