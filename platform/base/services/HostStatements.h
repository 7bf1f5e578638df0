#pragma once
// Statements that a loaded plug-in lends the script host, for what only the
// plug-in can reach (its engines and their outputs). A plug-in registers one
// under its keyword at set-up and withdraws it at unload; the host runs it
// for lines that begin with the keyword and hands it the host's output for
// lines that the plug-in prints between statements.
#include <ostream>
#include <string>
#include <vector>

struct HostWord {
  enum Kind { Word, String, Integer, Symbol };
  Kind kind = Word;
  std::string text;      // the word, string contents or symbol
  long long integer = 0; // for Integer
  bool signedPlus = false;  // an Integer written with a leading '+'
};

class HostStatement {
 public:
  virtual ~HostStatement() = default;
  // Runs the words after the keyword, printing to out; false with a message.
  virtual bool Run(const std::vector<HostWord>& words, std::ostream& out, std::string* error) = 0;
  // The host's output from now on, or null when it goes.
  virtual void Connect(std::ostream* out) = 0;
};

// Null withdraws the keyword's statement.
void RegisterHostStatement(const std::string& keyword, HostStatement* statement);
HostStatement* FindHostStatement(const std::string& keyword);
// Every registered statement, for the host to connect.
std::vector<HostStatement*> HostStatementList();
