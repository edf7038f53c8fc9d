// The whole run as main does it. Each case runs this binary again as a child
// (TestSupport::RegisterChild) that builds the program's objects, does one thing in the event
// loop and prints what it saw; glog writes to the child's standard error.
#include "support/ProgramTestSupport.h"

#include "Core/Interfaces/Exception.h"
#include "Platform/Bedrock/Sanitizers.h"
#include "Platform/FFmpeg/Libraries.h"
#include "UI/MainWindow.h"
#include "main/Application.h"
#include "main/ApplicationEventFilter.h"
#include "main/Mediator.h"
#include "main/Program.h"
#include "main/QuitSignals.h"

#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <glog/logging.h>

#include <malloc.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <iostream>
#include <stdexcept>
#include <vector>

// The resources of a static library register only when asked, and from outside any namespace.
static void RegisterProgramResources() { Q_INIT_RESOURCE(glimra); }

namespace {

using namespace Zentor::Glimra;

const char* const ROLE_VARIABLE = "GLIMRA_TEST_PROGRAM_ROLE";
const char* const FILE_VARIABLE = "GLIMRA_TEST_PROGRAM_FILE";

// Prints one line when Qt destroys the object, so the parent can read the teardown order from
// standard output. The name is captured as a bare pointer, so it must outlive the object, as the
// string literals passed here do.
void ReportDestruction(QObject* object, const char* name) {
  QObject::connect(object, &QObject::destroyed, [name] { std::cout << "destroyed=" << name << std::endl; });
}

// Set only by the terminate roles. After Program::Run returns, a non-empty value makes the child
// print the suffix of each .json file found below it. That is how the parent sees that a session
// was written.
QString sessionsFolder;

// Called by Program::Run once the objects are built and before the event loop, and picks what the
// child does from its role. Most roles queue their work with a zero-delay timer, so it runs once
// the loop is running. Any role not named here, such as the test's "unknown", throws an int from a
// slot.
void Started(Application& application, MainWindow& window, Mediator& mediator, ApplicationEventFilter& filter) {
  const std::string role = std::getenv(ROLE_VARIABLE);
  if (role == "terminate" || role == "terminate-at-start") {
    sessionsFolder = Zentor::App::Application::GetApplicationTemporaryFilesDir();
    if (role == "terminate") {
      // Raised from inside the event loop, where the quit request is handled like any other event.
      QTimer::singleShot(0, &application, [] { std::raise(SIGTERM); });
    } else {
      // Before the loop, where an open's busy cursor lets events through.
      std::raise(SIGTERM);
      QCoreApplication::processEvents();
      // The test expects no "loop ran" line for this role. So this timer must never fire: the
      // SIGTERM raised above has to end the run before the loop gets here.
      QTimer::singleShot(0, &application, [] {
        std::cout << "loop ran" << std::endl;
        QCoreApplication::quit();
      });
    }
  } else if (role == "help") {
    ReportDestruction(&application, "application");
    ReportDestruction(&window, "window");
    ReportDestruction(&mediator, "mediator");
    ReportDestruction(&filter, "filter");
    // The help alert ends the run.
    Zentor::App::AlertBox::SetExecHook([](Zentor::App::AlertBox& alert) {
      // Newlines become '|' so that the whole help text fits on one output line. Quitting from the
      // alert ends the run with code 0.
      std::cout << "alert=" << alert.text().replace(QLatin1Char('\n'), QLatin1Char('|')).toStdString() << std::endl;
      QCoreApplication::quit();
      return int(QMessageBox::Ok);
    });
  } else if (role == "no-ffmpeg") {  // its open fails before this; the hook set before the run answers
  } else if (role == "memory") {
    // A 30 MiB block (30 << 20 = 31457280 bytes) is freed, then a 24 MiB one is allocated. The
    // child prints 1 when glibc's mmapped byte count (hblkhd) grew by at least 24 MiB. That means
    // the second block got its own mapping instead of reusing the freed heap.
    QTimer::singleShot(0, &application, [] {
      // A freed mask-sized block, then a slightly smaller one: is it mapped for itself? Through
      // a volatile pointer, or the compiler leaves the unused blocks out.
      char* volatile first = static_cast<char*>(std::malloc(30 << 20));
      first[0] = 1;
      std::free(first);
      const size_t mappedBefore = mallinfo2().hblkhd;
      char* volatile second = static_cast<char*>(std::malloc(24 << 20));
      second[0] = 1;
      std::cout << "mapped=" << (mallinfo2().hblkhd >= mappedBefore + (24 << 20)) << std::endl;
      std::free(second);
      QCoreApplication::quit();
    });
  } else if (role == "zentor") {
    QTimer::singleShot(0, &application, [] { ZENTOR_THROW_DESC(Zentor::Exception, "engine failure"); });
  } else if (role == "standard") {
    QTimer::singleShot(0, &application, [] { throw std::runtime_error("standard failure"); });
  } else {
    QTimer::singleShot(0, &application, [] { throw 7; });
  }
}

// The child's entry point, picked when RunProgram sets GLIMRA_TEST_CHILD to "program". It builds
// argv for Program::Run from the role and prints the exit code after Run has torn everything down.
const bool childRegistered = TestSupport::RegisterChild("program", [] {
  FLAGS_logtostderr = true;
  google::InitGoogleLogging("glimra");
  RegisterProgramResources();
  // Static, so argv and its strings stay valid for the whole run.
  static char name[] = "glimra";
  static char help[] = "--help";
  static char* argv[] = {name, help, nullptr};
  const std::string role = std::getenv(ROLE_VARIABLE);
  // rfind(..., 0) == 0 tests for the "terminate" prefix. With argc 2, argv[1] is "--help" for the
  // help role and is replaced by the photo path for the terminate roles. Other roles pass only the
  // program name.
  static int argc = role == "help" || role.rfind("terminate", 0) == 0 ? 2 : 1;
  if (role == "terminate" || role == "terminate-at-start") {
    argv[1] = std::getenv(FILE_VARIABLE);
  } else if (role == "no-ffmpeg") {
    // Lowers the threshold so the load failure, logged as a warning, reaches standard error for
    // the test to find.
    FLAGS_minloglevel = google::GLOG_INFO;  // the open's failure is a warning
    // Points the format library at a file name that does not exist, so loading it fails.
    Zentor::FFmpeg::SetFileName(Zentor::FFmpeg::Library::Format, "libavformat.so.missing");
    argv[1] = std::getenv(FILE_VARIABLE);
    argc = 2;
    // Set before the run because the open error appears before Started is called. The quit is
    // queued so that it runs from the event loop.
    Zentor::App::AlertBox::SetExecHook([](Zentor::App::AlertBox& alert) {
      std::cout << "alert=" << alert.text().toStdString() << std::endl;
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
      return int(QMessageBox::Ok);
    });
  }
  const int code = Program::Run(argc, argv, &Started);
  // Printed after Run returns, so it comes after every "destroyed=" line.
  std::cout << "code=" << code << std::endl;
  if (!sessionsFolder.isEmpty()) {
    QDirIterator sessions(sessionsFolder, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (sessions.hasNext()) std::cout << "session=" << sessions.nextFileInfo().suffix().toStdString() << std::endl;
  }
  return code;
});

struct ChildRun {
  int exitCode = -1;
  QString out;
  QString err;
  // glog starts each line with its severity letter, so a line beginning with 'E' counts as an
  // ERROR line.
  QStringList errorLines;  // glog's ERROR lines
};

// Starts this test binary again with no arguments; the child is chosen by environment variables
// alone. A non-empty resources overrides GLIMRA_RESOURCES_DIR, and a non-empty file is passed as
// the file to open. The call waits up to 60 seconds.
ChildRun RunProgram(const char* role, const QString& resources = {}, const QString& file = {}) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("GLIMRA_TEST_CHILD"), QStringLiteral("program"));
  environment.insert(QLatin1String(ROLE_VARIABLE), QLatin1String(role));
  if (!resources.isEmpty()) environment.insert(QStringLiteral("GLIMRA_RESOURCES_DIR"), resources);
  if (!file.isEmpty()) environment.insert(QLatin1String(FILE_VARIABLE), file);
  QProcess child;
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(), {});
  EXPECT_TRUE(child.waitForFinished(60000));
  ChildRun run;
  // A crash or kill gives -1, so it is never mistaken for the program's own exit code.
  run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
  run.out = QString::fromUtf8(child.readAllStandardOutput());
  run.err = QString::fromUtf8(child.readAllStandardError());
  for (const QString& line : run.err.split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1Char('E'))) run.errorLines << line;
  return run;
}

// Empty when it could not be written.
QString WritePhoto(const QTemporaryDir& folder) {
  const QString photo = folder.filePath(QStringLiteral("photo.jpg"));
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  // A 64x48 JPEG. Callers assert the returned path is non-empty before using it.
  return image.save(photo, "JPG") ? photo : QString();
}

TEST(ProgramTest, HelpShowsOnceTheLoopRunsAndQuitTearsDownInReverseOrder) {
  const ChildRun run = RunProgram("help");
  EXPECT_EQ(run.exitCode, 0);
  // The alert text comes first, then the destructions in the reverse of the build order: filter,
  // mediator, window, application.
  EXPECT_EQ(run.out, QStringLiteral("alert=Allowed options:| -? [ --help ] show this message|"
                                    " -i [ --input-file ] [filename] input file|\n"
                                    "destroyed=filter\ndestroyed=mediator\ndestroyed=window\n"
                                    "destroyed=application\ncode=0\n"));
  EXPECT_TRUE(run.errorLines.isEmpty()) << run.errorLines.join(QLatin1Char('\n')).toStdString();
}

TEST(ProgramTest, ExceptionFromASlotEndsWithOneAndOneErrorLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"zentor", "A Zentor::Exception-based exception has been caught: "},
      {"standard", "An std::exception-based exception has been caught: "},
      {"unknown", "An unknown exception has been caught: "},
  };
  for (const auto& [role, text] : cases) {
    const ChildRun run = RunProgram(role);
    EXPECT_EQ(run.exitCode, 1) << role;
    // ASSERT ends the whole test on the first role without exactly one error line.
    ASSERT_EQ(run.errorLines.size(), 1) << role << run.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(run.errorLines[0].contains(QLatin1String(text))) << run.errorLines[0].toStdString();
    // The error line carries the source file where the exception was caught.
    EXPECT_TRUE(run.errorLines[0].contains(QLatin1String("Program.cpp"))) << "with the source file";
  }
  // The exception's description shows up on standard error, not necessarily on the ERROR line
  // itself.
  EXPECT_TRUE(RunProgram("zentor").err.contains(QLatin1String("engine failure"))) << "the diagnostic follows";
}

TEST(ProgramTest, TerminationSignalQuitsAndWritesTheSession) {
  QTemporaryDir folder;
  const QString photo = WritePhoto(folder);
  ASSERT_FALSE(photo.isEmpty());
  for (const char* role : {"terminate", "terminate-at-start"}) {
    const ChildRun run = RunProgram(role, {}, photo);
    EXPECT_EQ(run.exitCode, 0) << role << run.err.toStdString();
    // Both roles must quit cleanly with code 0 and leave exactly one session file.
    EXPECT_EQ(run.out, QStringLiteral("code=0\nsession=json\n")) << role;
  }
}

// A program started ignoring a signal (nohup ignores the hang-up) keeps ignoring it; the others
// still quit.
TEST(ProgramTest, SignalIgnoredAtStartStaysIgnored) {
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // SIGHUP is ignored before QuitSignals is built, as under nohup; the previous action is kept so
  // it can be restored.
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &previous), 0);
  std::vector<int> requests;
  {
    // The inner scope destroys QuitSignals before SIGHUP's old action is restored.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &quitSignals,
                     [&requests](int number) { requests.push_back(number); });
    std::raise(SIGHUP);
    std::raise(SIGTERM);
    // Delivers the quit requests queued by the two signals. Only SIGTERM may be recorded.
    QCoreApplication::processEvents();
  }
  sigaction(SIGHUP, &previous, nullptr);
  EXPECT_EQ(requests, std::vector<int>{SIGTERM});
}

// Large buffers freed during a long session go back to the system, also after one of their size
// was freed before: the process does not keep growing while the undo store swaps.
TEST(ProgramTest, LargeBlocksFreedGoBackToTheSystem) {
#if defined(ZENTOR_ADDRESS_SANITIZER) || defined(ZENTOR_THREAD_SANITIZER)
  GTEST_SKIP() << "the sanitizer's allocator stands in for glibc's";
#endif
  const ChildRun run = RunProgram("memory");
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, QStringLiteral("mapped=1\ncode=0\n"));
}

TEST(ProgramTest, FailedApplicationSetUpEndsWithOne) {
  QTemporaryDir noResources;
  // An empty folder as resources makes the application's set-up fail. That must give exit code 1,
  // one ERROR line and no window.
  const ChildRun run = RunProgram("help", noResources.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.errorLines.size(), 1);
  EXPECT_FALSE(run.out.contains(QLatin1String("destroyed=window"))) << "no window was built";
}

TEST(ProgramTest, PhotoWithoutFFmpegShowsTheOpenErrorNamingTheMissingLibrary) {
  QTemporaryDir folder;
  const QString photo = WritePhoto(folder);
  ASSERT_FALSE(photo.isEmpty());
  const ChildRun run = RunProgram("no-ffmpeg", {}, photo);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The alert reports only an unreadable file; the missing library is named only in the log
  // checked below.
  EXPECT_EQ(run.out, QStringLiteral("alert=<b>Could not open the file 'photo.jpg'.</b><br>The image is corrupted or in "
                                    "an unsupported file format.\ncode=0\n"));
  EXPECT_TRUE(run.err.contains(QLatin1String("Cannot load FFmpeg's library libavformat.so.missing")))
      << run.err.toStdString();
}

}  // namespace
