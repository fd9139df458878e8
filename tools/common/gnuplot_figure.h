#pragma once

#include <string>

namespace discon::tools {

// A gnuplot single-quoted string: a quote inside is written twice.
std::string gnuplotQuoted(const std::string& text);

// A script's first lines: a PNG terminal of this size in pixels, pngcairo where this gnuplot has it.
std::string pngTerminal(int width, int height);

enum class FigureResult { made, skipped, failed };

// Runs a script, already saved at scriptPath, through gnuplot when gnuplot is installed; what happened goes to note
// (a line for the user). Where gnuplot is missing the note gives installAdvice ("install gnuplot-nox"), then how
// to run the saved script.
FigureResult runFigureScript(const std::string& script, const std::string& scriptPath, const std::string& pngPath,
                             const std::string& installAdvice, std::string& note);

}  // namespace discon::tools
