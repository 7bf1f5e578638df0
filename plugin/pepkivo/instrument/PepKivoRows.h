// What the files of PepKivo's method rows share: the label of a row and the
// argument checks and answers of every script class.
#pragma once

#include "plugin/core/script/ScriptArgs.h"

#define LABEL(method) "PepKivo::" #method

using ScriptArgs::Answer;
using ScriptArgs::AnswerBool;
using ScriptArgs::AnswerFalse;
using ScriptArgs::AnswerLong;
using ScriptArgs::AnswerNothing;
using ScriptArgs::AnswerObject;
