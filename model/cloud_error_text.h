#pragma once

#include <QString>

namespace vimo {

class Error;

// A failure of the cloud as the status line and the diagnostics tell it to a person: a sentence
// for each kind the database layer reports ("The cloud database is read-only"), else the error's
// own description. Console lines keep the full description.
QString cloudErrorText(const Error& error);

} // namespace vimo
