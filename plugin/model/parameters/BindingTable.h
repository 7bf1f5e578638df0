#pragma once
// The parameters of one module type that a controller wants to hear about,
// with the handler of each: rows {parameter UUID, handler}, ended by a row
// without a handler. One static table per controller class and module type.

#include <cstdint>

#include "plugin/model/parameters/CModuleController.h"

struct BindingRow {
  uint32_t uuid[4];
  ControllerHandler handler;
};

using BindingTable = const BindingRow*;
