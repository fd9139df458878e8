/*
 * Builds pieces of gnuplot scripts and pipes a finished script into gnuplot. The caller saves the
 * script before the run, because the notes for a missing or failing gnuplot send the user to that
 * saved copy. The run itself is fed from the string in memory, and its last status decides between
 * made and failed.
 */
#include "gnuplot_figure.h"

#include <cstdio>

#include "tool_files.h"

#if defined(_WIN32)
#define popen _popen
#define pclose _pclose
#endif

namespace discon::tools {

std::string gnuplotQuoted(const std::string& text)
{
    std::string result = "'";
    for (const char c : text) {
        result += c;
        if (c == '\'') {
            result += '\'';
        }
    }
    return result + "'";
}

std::string pngTerminal(int width, int height)
{
    const std::string size = std::to_string(width) + "," + std::to_string(height);
    // The choice is left to gnuplot at run time, so a saved script also works on another machine's
    // gnuplot.
    return "if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {\n"
           "  set terminal pngcairo size " +
           size +
           " font 'Sans,10' noenhanced\n"
           "} else {\n"
           "  set terminal png size " +
           size +
           " noenhanced\n"
           "}\n";
}

FigureResult runFigureScript(const std::string& script, const std::string& scriptPath, const std::string& pngPath,
                             const std::string& installAdvice, std::string& note)
{
    if (!programOnPath("gnuplot")) {
        note = "gnuplot is not installed: figure skipped (" + installAdvice + ", then run `gnuplot " + scriptPath +
               "`)";
        return FigureResult::skipped;
    }
    std::FILE* pipe = popen("gnuplot", "w");
    if (pipe == nullptr) {
        note = "cannot start gnuplot: figure skipped (the script is " + scriptPath + ")";
        return FigureResult::failed;
    }
    std::fwrite(script.data(), 1, script.size(), pipe);
    // pclose waits for gnuplot to end, so success is only reported after its exit status is known.
    if (pclose(pipe) != 0) {
        note = "gnuplot failed: figure not made (the script is " + scriptPath + ")";
        return FigureResult::failed;
    }
    note = "figure: " + pngPath;
    return FigureResult::made;
}

}  // namespace discon::tools
