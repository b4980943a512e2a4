/*
 * Gives each ad test its own small world. SetUp points the data folder at a new temporary
 * directory, drops the cached settings, creates a save record and attaches the mediation
 * controller, and TearDown takes the shared static parts down again. Tests set the controller's
 * state through one handle and judge the outcome by the captured log.
 */
#pragma once
// A game with a fresh save record in a temp data folder, the settings asset, a mediation
// controller and captured log lines.

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "framework/core/PBSettings.h"
#include "framework/core/SharedUtils.h"
#include "framework/save/SaveData.h"
#include "mediation/AdHarbor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

class AdsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "hr_ads_XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) dir = made;
        engine::DataFolder::setPath(dir);
        PBSettings::ResetInstance();
        SharedUtils::EnableLogs = true;
        SaveData::CreateInstance();
        harbor = engine::GameObject::create("AdHarbor")->addComponent<AdHarbor>().handleAs<AdHarbor>();
    }
    void TearDown() override {
        SaveData::Instance.reset();
        PBSettings::ResetInstance();
        engine::DataFolder::setPath({});
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Counts matching lines, not matches: a line that holds the text twice still adds 1, because
    // the comparison with npos yields 0 or 1.
    int countLines(std::string_view text) const {
        int n = 0;
        for (const auto& line : log.lines()) n += line.text.find(text) != std::string::npos;
        return n;
    }

    std::filesystem::path dir;
    engine::Engine engine;
    engine::LogCapture log;
    engine::Handle<AdHarbor> harbor;
};
