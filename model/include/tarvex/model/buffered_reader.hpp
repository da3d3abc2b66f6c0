#pragma once
// The buffered path: scalar readers over a BufferedValue. Failures carry no position.
#include <cstdint>
#include <string>
#include <string_view>

#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/decimal.hpp"
#include "tarvex/model/json_error.hpp"

namespace tarvex::model::buffered {

JsonError invalid_type(const BufferedValue& value, std::string_view expected);

JsonResult<std::string> read_string(BufferedValue&& value);
JsonResult<bool> read_bool(const BufferedValue& value);
JsonResult<uint64_t> read_u64(const BufferedValue& value);
JsonResult<int64_t> read_i64(const BufferedValue& value);
JsonResult<uint32_t> read_u32(const BufferedValue& value);
JsonResult<uint16_t> read_u16(const BufferedValue& value);
JsonResult<uint64_t> read_usize(const BufferedValue& value);
JsonResult<double> read_f64(const BufferedValue& value);
JsonResult<Decimal> read_decimal(const BufferedValue& value);
// null, or (as every unit body on this path) an empty object.
JsonResult<void> read_unit(const BufferedValue& value);

}  // namespace tarvex::model::buffered
