// nimbo statements of the host's list modules and graphics:
//   $l = listmodule                               a list module (see ListModule.h)
//   column $l NUMBER KIND LOW HIGH WIDTH          appends a column to its list's view
//   $k = keyboard LEFT TOP WIDTH HEIGHT           a keyboard graphic "KBBack"
//   show $x                                       prints a graphic's tree, or a list
//                                                 module's rows, cells and their graphics
#pragma once

#include <ostream>
#include <string>

class GOContainer;
class List;
class NimboInterpreter;

// One line per graphic, "NAME LEFT,TOP WIDTHxHEIGHT" (absolute), then
// ' "TEXT"', " color N" for a solid fill and " redraws N" when redrawn;
// children indented two more spaces.
void ShowGraphic(std::ostream& out, const GOContainer& graphic, const std::string& indent);
// "row I" per row, then "  cell C index N" (" data VALUE" when it holds one)
// per element, with its graphic indented four spaces.
void ShowList(std::ostream& out, const List& list);

void AddViewStatements(NimboInterpreter& nimbo);
