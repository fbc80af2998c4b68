#pragma once

#include <QString>

// Fills sb_history of a data file with `rows` visits spread evenly over three years up to now,
// addresses of 5,000 sites, straight through SQLite for speed, as a browser that never opened
// the file would find it.
bool FillHistory(const QString &file, int rows);

// The sites FillHistory's addresses belong to ("site<n>.example.com").
constexpr int HistorySites = 5000;
