// The font's information: its naming, version, vendor and units per em, with the values of the
// binary's font-wide tables it states, held in a box so that a file that reads the font's other
// records does not depend on their layout (core/model/tables.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quillery::model {

struct TableValues;

// A copyable box of table values (core/model/tables.h). An empty box reads as values stating
// nothing; the first write through it makes its own.
class TableBox {
public:
    TableBox() noexcept;
    TableBox(TableValues values);
    TableBox(const TableBox& other);
    TableBox(TableBox&& other) noexcept;
    TableBox& operator=(const TableBox& other);
    TableBox& operator=(TableBox&& other) noexcept;
    TableBox& operator=(TableValues values);
    ~TableBox();

    const TableValues& operator*() const;
    const TableValues* operator->() const { return &**this; }
    TableValues& operator*();
    TableValues* operator->() { return &**this; }

    friend bool operator==(const TableBox& a, const TableBox& b);

private:
    std::unique_ptr<TableValues> values_;
};

struct Info {
    std::string family = "Sans titre";
    std::string designer;
    std::string designer_url;
    std::string manufacturer;
    std::string manufacturer_url;
    std::string copyright;
    std::string license;
    std::string license_url;
    std::string description;
    std::string vendor_id = "NONE";
    std::uint16_t version_major = 1;
    std::uint16_t version_minor = 0;
    std::uint16_t upm = 1000;
    TableBox tables;

    friend bool operator==(const Info&, const Info&) = default;
};

}  // namespace quillery::model
