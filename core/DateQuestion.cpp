/*
 * Defines the program-wide date question, null until the program wires one.
 */
#include "core/DateQuestion.h"

DateQuestion *dateQuestion = nullptr;

DateQuestion::~DateQuestion() = default;
