#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "../sim/scratch_folder.h"
#include "openfast_deck.h"
#include "parameter_writer.h"
#include "tuning_rules.h"
#include "turbine_description.h"

namespace discon::deck {

namespace fs = std::filesystem;

inline const std::string kSmallDeck = DISCON_TEST_DATA_DIR "/openfast";
// The shared decks, where the build's DISCON_SHARED_OPENFAST_DIR says they are.
inline const std::string kSharedDecks = DISCON_SHARED_OPENFAST_DIR;
inline const std::string kReferenceTurbine = DISCON_EXAMPLES_DIR "/vorn5mw.yaml";

// Every regular file under a folder, by its path relative to it, with its bytes: a checksum that cannot collide.
inline std::map<std::string, std::string> folderContents(const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            contents[entry.path().lexically_relative(folder).string()] = sim::readFile(entry.path());
        }
    }
    return contents;
}

// A scratch folder with the reference turbine's tuned parameter file in it (its first line names the description,
// as discon-tune writes it) and copies of decks to change.
class DeckTest : public sim::ScratchFolderTest {
protected:
    DeckTest() : sim::ScratchFolderTest("discon-deck-") {}

    void SetUp() override
    {
        sim::ScratchFolderTest::SetUp();
        turbine_ = turbine::loadTurbine(kReferenceTurbine);
        tuning_ = tune::tuneTurbine(turbine_);
        tuned_ = (dir_ / "vorn5mw-tuned.in").string();
        std::ofstream(tuned_, std::ios::binary) << tune::parameterFileText(turbine_, tuning_);
    }

    // A copy of a deck's folder in the scratch folder, to be changed by a test.
    fs::path copyDeck(const fs::path& from, const std::string& name = "model")
    {
        const fs::path to = dir_ / name;
        fs::create_directories(to);
        fs::copy(from, to, fs::copy_options::recursive);
        return to;
    }

    // The file with its first `from` replaced by `to`.
    static void edit(const fs::path& file, const std::string& from, const std::string& to)
    {
        std::string text = sim::readFile(file);
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from << " in " << file;
        text.replace(at, from.size(), to);
        std::ofstream(file, std::ios::binary) << text;
    }

    DeckOptions options(const fs::path& model, const std::string& output = "out") const
    {
        DeckOptions o;
        o.model = model.string();
        o.parameters = tuned_;
        o.library = DISCON_MODULE_PATH;
        o.output = (dir_ / output).string();
        return o;
    }

    turbine::Turbine turbine_;
    tune::Tuning tuning_;
    std::string tuned_;
};

// The shared deck's folder, or a skip.
#define DECK_OR_SKIP(folder)                                                                                           \
    do {                                                                                                               \
        if (!fs::is_directory(folder)) {                                                                               \
            GTEST_SKIP() << "the shared OpenFAST decks are absent (" << (folder) << "): not tested";                   \
        }                                                                                                              \
    } while (false)

}  // namespace discon::deck
