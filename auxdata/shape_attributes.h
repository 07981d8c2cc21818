// The attribute table (".dbf") of a shapefile as the fields and values of a store layer.
#pragma once

#include "store/data_layer.h"
#include "store/field_set.h"

#include <shapefil.h>

#include <cstdint>
#include <vector>

namespace Tavrik {

// Reads one open attribute table, which the caller owns and keeps open while this is used.
// Texts (field names and values) are decoded from the table's code page into UTF-8.
class ShapeAttributes {
public:
    // A null handle stands for a shapefile without a table: no fields, no values.
    explicit ShapeAttributes(DBFHandle table);

    // Whether the table holds every record its header promises, each wide enough for its fields:
    // shapelib reads a record past the end of a short file as empty values without a word, and
    // such a table would import as records with every attribute missing.
    bool IsWhole() const;

    // Appends one store field per table field, in table order. False when one cannot be added.
    bool AddFields(FieldSet& fields);
    // Sets the values of the record at the store field positions 0 to n-1; NULL values and texts
    // or logicals that cannot be read are not set. False when the layer refuses a value.
    bool SetRecord(DataLayer& layer, int record) const;

private:
    struct Column {
        char letter = 'C';
        std::uint8_t type = kFieldText;
    };

    bool SetValue(DataLayer& layer, int record, int field, const Column& column) const;

    DBFHandle table_;
    int codePage_;
    std::vector<Column> columns_;
};

}  // namespace Tavrik
