#pragma once
#include <QString>

// Turns a filter of the form "desc|patterns|desc|patterns" (patterns joined by ";") into the
// name filters of a Qt file dialog, "desc (p1 p2);;desc (p3)". The patterns in the trailing
// parentheses are the ones Qt applies, so a description may name others.
QString ToQtNameFilters(const QString& pairs);
