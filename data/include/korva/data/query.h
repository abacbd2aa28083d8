#pragma once
// Queries on a named database: SQL lines with named parameters (":name"), a lazily fetched
// result with a current row, fields read in the client's types, and a local edit cache.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "korva/data/event.h"
#include "korva/data/strings.h"
#include "korva/data/driver.h"
#include "korva/engine/value.h"

namespace korva::data {

class TDatabase;
class TQuery;

enum class TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftFloat,
    ftDate,
    ftDateTime,
    ftBoolean
};

enum class TDataSetState { dsInactive, dsBrowse, dsEdit };

// A named parameter. Each name takes one value however often the text uses it.
class TParam {
public:
    explicit TParam(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    TFieldType DataType() const { return dataType_; }
    // Declares the type; a value given as a variant is converted to it when the query runs.
    void SetDataType(TFieldType type) { dataType_ = type; }

    // Each setter also sets the data type.
    void SetAsString(const std::string& value);
    void SetAsFloat(double value);
    void SetAsInteger(int64_t value);
    void SetAsDateTime(double days);
    // Keeps the declared data type (or takes the value's kind when there is none).
    void SetAsVariant(engine::Value value);
    void Clear();  // null, data type kept

    // A parameter is bound once it has a value or a declared type; a bound one without a
    // value is null.
    bool Bound() const { return bound_ || dataType_ != TFieldType::ftUnknown; }
    bool IsNull() const { return value_.isNull(); }
    // The value as it is sent: converted to the declared data type.
    engine::Value Value() const;
    std::string AsString() const;
    double AsFloat() const;
    int32_t AsInteger() const;

private:
    std::string name_;
    TFieldType dataType_ = TFieldType::ftUnknown;
    engine::Value value_;
    bool bound_ = false;
};

// A column of a query's result. A field object lives as long as its query: reopening the query
// keeps the fields whose names remain (with their DisplayFormat).
class TField {
public:
    TField(TQuery& query, std::string name) : query_(&query), name_(std::move(name)) {}

    const std::string& FieldName() const { return name_; }
    int Index() const { return index_; }  // -1 when the open result has no such column
    TFieldType DataType() const { return dataType_; }
    TQuery& DataSet() const { return *query_; }

    std::string DisplayFormat;  // a format text the user interface applies
    std::string DisplayLabel;

    // The current row's value. Null text reads "", null numbers and dates 0; with no current
    // row (an empty result) every reading gives the empty value of its kind.
    bool IsNull() const;
    std::string AsString() const;  // numbers up to 15 digits, dates "dd/mm/yyyy[ hh:nn:ss]"
    double AsFloat() const;
    int32_t AsInteger() const;  // rounded to the nearest whole number, halves to the even one
    int64_t AsLargeInt() const;
    double AsDateTime() const;  // days since 1899-12-30, the fraction the time of day
    engine::Value AsVariant() const;

    // Setting needs the query in edit state (TQuery::Edit); the value goes into the query's
    // local copy of the row when posted, never to the database.
    void SetAsString(const std::string& value);
    void SetAsFloat(double value);
    void SetAsInteger(int64_t value);
    void SetAsDateTime(double days);
    void SetAsVariant(const engine::Value& value);
    void Clear();

private:
    friend class TQuery;
    const engine::Value* current() const;
    void store(engine::Value value);

    TQuery* query_;
    std::string name_;
    int index_ = -1;
    TFieldType dataType_ = TFieldType::ftUnknown;
};

// A position in a query's result, valid while the result has that row.
struct TBookmark {
    int64_t row = -1;
    bool IsNull() const { return row < 0; }
};

class TQuery {
public:
    TQuery();
    explicit TQuery(const std::string& databaseName);
    ~TQuery();  // closes quietly (no events)
    TQuery(const TQuery&) = delete;
    TQuery& operator=(const TQuery&) = delete;

    std::string Name;  // the component name, used in messages

    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const std::string& name);     // refused while open
    TDatabase* Database() const { return database_; }  // while open

    // Any change of the text closes the query and rebuilds the parameter list from the new
    // text, keeping the values of the names that remain.
    TStrings& SQL() { return sql_; }
    const TStrings& SQL() const { return sql_; }

    int ParamCount() const { return static_cast<int>(params_.size()); }
    TParam& Params(int index);
    TParam& ParamByName(std::string_view name);  // any case; refused when the text has no such name
    TParam* FindParam(std::string_view name);

    // Runs the text on its database (connecting it first when needed) and reads the first row.
    void Open();
    void Close();
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    void SetActive(bool active);
    TDataSetState State() const { return state_; }
    // Runs a statement that returns no rows (DML, SET ROLE, BEGIN ... END;).
    void ExecSQL();
    int64_t RowsAffected() const { return rowsAffected_; }

    void First();
    void Next();
    void Prior();
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const;
    int64_t RecNo() const;  // 1 for the first row; 0 when empty or closed
    void SetRecNo(int64_t recNo);
    // Reads every remaining row: costs what the result costs.
    int64_t RecordCount();

    // Rows read from the server so far in this open (they stay cached for First and bookmarks).
    int64_t FetchedCount() const { return static_cast<int64_t>(rows_.size()); }
    bool AllFetched() const { return exhausted_; }
    // Reads up to `count` more rows; returns how many came.
    int64_t FetchMore(int64_t count);
    // A cached row's value without moving (row from 0, below FetchedCount()).
    const engine::Value& ValueAt(int64_t row, int field) const;

    TBookmark GetBookmark() const;
    bool BookmarkValid(const TBookmark& bookmark);
    void GotoBookmark(const TBookmark& bookmark);

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int index);
    TField& FieldByName(std::string_view name);  // any case; refused when the result has no such column
    TField* FindField(std::string_view name);
    std::vector<std::string> FieldNames() const;

    // Edit the current row in the local cache. Moving or closing while editing posts / cancels.
    void Edit();
    void Post();
    void Cancel();

    TEvent<TQuery&> AfterOpen;
    TEvent<TQuery&> AfterClose;
    TEvent<TQuery&> AfterScroll;
    // The current row changed (open, close, move, post, cancel: field null; a field set while
    // editing: that field).
    TEvent<TQuery&, TField*> OnDataChange;

private:
    friend class TField;
    friend class TDatabase;

    void textChanged();
    void rebuildParams();
    engine::Params boundParams() const;
    TDatabase& resolveDatabase() const;
    void bindFields(const std::vector<engine::ColumnInfo>& columns);
    bool fetchRow();
    bool ensureFetched(int64_t row);
    void checkActive() const;
    void checkBrowseMode();
    void moveTo(int64_t row);
    void scrolled();
    void release();
    void closeQuietly();
    std::string describe() const;
    const engine::Value* currentValue(int index) const;
    engine::Value& editValue(int index);

    std::string databaseName_;
    TStrings sql_;
    std::string sqlText_;  // sql_'s lines joined, kept as they change: a query runs far more often
    std::vector<std::unique_ptr<TParam>> params_;

    TDatabase* database_ = nullptr;
    std::shared_ptr<DriverConnection> connection_;
    std::unique_ptr<engine::Cursor> cursor_;
    std::vector<std::unique_ptr<TField>> allFields_;  // every field ever made, for stable references
    std::vector<TField*> fields_;                     // the open result's columns
    std::vector<std::vector<engine::Value>> rows_;
    std::vector<engine::Value> editBuffer_;
    int64_t current_ = -1;
    bool exhausted_ = true;
    bool eof_ = true;
    bool bof_ = true;
    TDataSetState state_ = TDataSetState::dsInactive;
    int64_t rowsAffected_ = 0;
};

}  // namespace korva::data
