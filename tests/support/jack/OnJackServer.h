#pragma once

// A window test whose low-latency path is the JACK driver on a private server with the
// dummy backend (which plays at its own pace), its outputs recorded by a client of the
// test. One server serves the suite: the library reads its driver registry once per
// process, so tests run in one process must all name the same server. For targets that
// define VANTREL_JACK_PLUGIN; WindowTest writes the registry Registry() gives.

#include "JackRecorder.h"
#include "JackServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

template <class WindowTest> class OnJackServer : public WindowTest {
protected:
    static void SetUpTestSuite() { server = std::make_unique<JackServer>(); }
    static void TearDownTestSuite() { server.reset(); }
    std::string Registry() override {
        return "[JACK]\nclsid=vantrel.jack\npath=" VANTREL_JACK_PLUGIN "\ndescription=JACK\nserver=" +
               server->Name() + "\nclient=tamvik\nconnect=^recorder:in_\ncapture=^nobody:\noutputs=2\n";
    }
    void SetUp() override {
        std::string error;
        if (!server->IsRunning()) {
            ASSERT_TRUE(server->Start(&error)) << error;
        }
        jack = std::make_unique<JackRecorder>(server->Name(), "recorder", 2, 48000 * 20);
        ASSERT_TRUE(jack->Open(&error)) << error;
        WindowTest::SetUp();
    }
    void TearDown() override {
        WindowTest::TearDown();
        jack.reset();
    }
    static inline std::unique_ptr<JackServer> server;
    std::unique_ptr<JackRecorder> jack;
};
