#pragma once
// The page the program starts on.
namespace textswap {

// Brings the WORD操作 page forward when no kind has a rule yet (the user's first step is to add
// one), else the log window's page (输出信息), where the last run's lines will appear.
void ShowStartPage();

}  // namespace textswap
