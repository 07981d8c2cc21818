// DBF values by type letter and decimal count: logicals and whole numbers become int32, numbers
// with decimals doubles, everything else text.
#include "auxdata/shape_attributes.h"

#include "auxdata/dbf_code_page.h"
#include "core/code_page.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace Tavrik {

namespace {

// Longest DBF field name plus its terminator.
constexpr std::size_t kFieldNameBytes = 12;

std::string Decoded(const char* text, int codePage) {
    return WideToUtf8(Utf8ToWide(text ? text : "", codePage), kCodePageUtf8);
}

bool IsNumberLetter(char letter) {
    return letter == 'N' || letter == 'F' || letter == 'D';
}

// Truncated toward zero and kept within int32; a value that is no number gives 0.
std::int32_t TruncatedInt32(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::trunc(std::fmax(kMin, std::fmin(kMax, value))));
}

// 1 for true, 0 for false, -1 for a character that is neither.
int LogicalValue(char c) {
    switch (c) {
    case 'T': case 't': case 'Y': case 'y': return 1;
    case 'F': case 'f': case 'N': case 'n': return 0;
    default: return -1;
    }
}

}  // namespace

ShapeAttributes::ShapeAttributes(DBFHandle table)
    : table_(table), codePage_(table ? DbfCodePage(DBFGetCodePage(table)) : kCodePageAnsi) {}

bool ShapeAttributes::IsWhole() const {
    if (!table_) return true;
    // Byte 0 of a record is its deletion flag; the fields follow it.
    std::int64_t fieldBytes = 1;
    for (int field = 0; field < DBFGetFieldCount(table_); ++field) {
        int width = 0;
        DBFGetFieldInfo(table_, field, nullptr, &width, nullptr);
        if (width <= 0) return false;
        fieldBytes += width;
    }
    if (fieldBytes > table_->nRecordLength || table_->nHeaderLength <= 0) return false;
    // shapelib seeks before every record it loads, so moving the file position here is harmless.
    if (table_->sHooks.FSeek(table_->fp, 0, SEEK_END) != 0) return false;
    const auto fileBytes = static_cast<std::int64_t>(table_->sHooks.FTell(table_->fp));
    const std::int64_t recordBytes = static_cast<std::int64_t>(DBFGetRecordCount(table_)) * table_->nRecordLength;
    return table_->nHeaderLength + recordBytes <= fileBytes;
}

bool ShapeAttributes::AddFields(FieldSet& fields) {
    columns_.clear();
    const int count = table_ ? DBFGetFieldCount(table_) : 0;
    for (int field = 0; field < count; ++field) {
        char name[kFieldNameBytes] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(table_, field, name, &width, &decimals);
        std::string trimmed(name, strnlen(name, sizeof(name)));
        while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
        Column column;
        column.letter = DBFGetNativeFieldType(table_, field);
        if (column.letter == 'L') column.type = kFieldInt32;
        else if (IsNumberLetter(column.letter)) column.type = decimals > 0 ? kFieldDouble : kFieldInt32;
        if (!fields.Add(Decoded(trimmed.c_str(), codePage_), column.type)) return false;
        columns_.push_back(column);
    }
    return true;
}

bool ShapeAttributes::SetRecord(DataLayer& layer, int record) const {
    for (std::size_t field = 0; field < columns_.size(); ++field)
        if (!SetValue(layer, record, static_cast<int>(field), columns_[field])) return false;
    return true;
}

bool ShapeAttributes::SetValue(DataLayer& layer, int record, int field, const Column& column) const {
    if (record >= DBFGetRecordCount(table_) || DBFIsAttributeNULL(table_, record, field)) return true;
    if (column.letter == 'L') {
        const char* text = DBFReadLogicalAttribute(table_, record, field);
        const int value = text ? LogicalValue(text[0]) : -1;
        return value < 0 || layer.SetInt(field, value);
    }
    if (column.type == kFieldInt32) return layer.SetInt(field, TruncatedInt32(DBFReadDoubleAttribute(table_, record, field)));
    if (column.type == kFieldDouble) {
        const double value = DBFReadDoubleAttribute(table_, record, field);
        return layer.SetDouble(field, std::isfinite(value) ? value : 0.0);
    }
    const char* text = DBFReadStringAttribute(table_, record, field);
    return !text || layer.SetText(field, Decoded(text, codePage_));
}

}  // namespace Tavrik
