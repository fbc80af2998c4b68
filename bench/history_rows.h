#pragma once

#include <QString>

// Fills sb_history of a data file with `rows` visits spread evenly over three years up to now,
// addresses of 5,000 sites, straight through SQLite for speed. The file is left as a browser of
// a build without history indexes would leave it, whatever opening it has added.
bool FillHistory(const QString &file, int rows);

// The sites FillHistory's addresses belong to ("site<n>.example.com").
constexpr int HistorySites = 5000;
