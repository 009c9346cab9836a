// The spooler's jobs as the driver and GDI use them: bytes kept per job, refused calls,
// an injected write failure, cancelling, and GetJobW's size protocol.
#include "host/testing.h"
#include "tests/support/host_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Drives the spooler calls on a printer that the fixture adds and opens, then checks the result
// from two sides: the host's own record in host::PrintJobs() and what GetJobW reports. A job
// belongs to the handle that started it, so tests open a second handle when they want two jobs at
// once or a cancel from elsewhere. StartJob() and Write() wrap the calls that need writable
// arguments. 0xDEADBEEF is planted as the last error before many calls, and finding it afterwards
// means the call did not set one.
class PrintJobsTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        host::PrinterSetup printer;
        printer.name = u"ZBN36 Lab";
        printer.driverName = u"ZBN36 Series";
        host::AddPrinter(printer);
        printer_ = Open(u"ZBN36 Lab");
    }
    void TearDown() override
    {
        ClosePrinter(printer_);
        host::DeletePrinter(u"ZBN36 Lab");
        HostTest::TearDown();
    }

    // Takes the name by value, which gives OpenPrinterW a writable copy. The caller closes the
    // handle.
    static HANDLE Open(std::u16string name)
    {
        HANDLE handle = nullptr;
        EXPECT_TRUE(OpenPrinterW(name.data(), &handle, nullptr));
        return handle;
    }

    // Returns the job's id, or 0 when the spooler refuses. The three strings may be null, and the
    // DOC_INFO_1W itself lives only as long as this call.
    static DWORD StartJob(HANDLE printer, LPWSTR docName, LPWSTR outputFile = nullptr, LPWSTR datatype = nullptr)
    {
        DOC_INFO_1W info{docName, outputFile, datatype};
        return StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
    }

    // WritePrinter takes a non-const pointer, so the bytes are copied first. The length comes from
    // the string, so embedded NULs are written and an empty string becomes a call with count 0.
    static BOOL Write(HANDLE printer, const std::string& bytes, DWORD* written)
    {
        std::vector<BYTE> copy(bytes.begin(), bytes.end());
        return WritePrinter(printer, copy.data(), static_cast<DWORD>(copy.size()), written);
    }

    static std::string BytesOf(const host::PrintJob& job) { return std::string(job.bytes.begin(), job.bytes.end()); }

    HANDLE printer_ = nullptr;
};

TEST_F(PrintJobsTest, JobKeepsEveryWriteInOrder)
{
    WCHAR docName[] = u"Quarterly report";
    WCHAR output[] = u"C:\\out\\job.prn";
    const DWORD first = StartJob(printer_, docName, output);
    ASSERT_NE(0u, first);
    // Opened under another case to show that the printer is found all the same.
    HANDLE other = Open(u"zbn36 lab");
    const DWORD second = StartJob(other, nullptr);   // a second handle may run its own job at once
    ASSERT_GT(second, first);

    DWORD written = 0xDEADBEEF;
    ASSERT_TRUE(StartPagePrinter(printer_));
    // One escape byte and the eight characters "%-12345X" make the 9 bytes counted below. The hex
    // escape ends at "%", which is not a hex digit.
    ASSERT_TRUE(Write(printer_, "\x1B%-12345X", &written));
    EXPECT_EQ(9u, written);
    // Placed between two writes on printer_, so bytes that went to the wrong job would show up in
    // the middle of the first one.
    ASSERT_TRUE(Write(other, "other", &written));
    ASSERT_TRUE(Write(printer_, "", &written));       // an empty write is a call that succeeded
    EXPECT_EQ(0u, written);
    // The length of 4 keeps the leading NUL, which would otherwise end the string at once.
    ASSERT_TRUE(Write(printer_, std::string("\0E\r\n", 4), &written));
    ASSERT_TRUE(EndPagePrinter(printer_));
    // A page with nothing written on it still counts, which makes the total 2.
    ASSERT_TRUE(StartPagePrinter(printer_));
    ASSERT_TRUE(EndPagePrinter(printer_));
    ASSERT_TRUE(EndDocPrinter(printer_));
    ASSERT_TRUE(AbortPrinter(other));

    const std::vector<host::PrintJob> jobs = host::PrintJobs();
    ASSERT_EQ(2u, jobs.size());
    EXPECT_EQ(first, jobs[0].id);
    EXPECT_EQ(u"ZBN36 Lab", jobs[0].printerName);
    EXPECT_EQ(u"Quarterly report", jobs[0].documentName);
    EXPECT_EQ(u"C:\\out\\job.prn", jobs[0].outputFile);
    // 9 bytes, then none, then 4: 13 in all, with the NUL at index 9.
    EXPECT_EQ(std::string("\x1B%-12345X\0E\r\n", 13), BytesOf(jobs[0]));
    // The empty write keeps its own entry of 0, so the list tells how many calls succeeded and not
    // just how many bytes came.
    EXPECT_EQ((std::vector<DWORD>{9, 0, 4}), jobs[0].writes);
    EXPECT_EQ(2u, jobs[0].pages);
    EXPECT_TRUE(jobs[0].ended);
    EXPECT_FALSE(jobs[0].aborted);
    // Aborting marks the job but keeps its record and the bytes it had received.
    EXPECT_EQ("other", BytesOf(jobs[1]));
    EXPECT_EQ(u"", jobs[1].outputFile);
    EXPECT_FALSE(jobs[1].ended);
    EXPECT_TRUE(jobs[1].aborted);

    // The handle is free for the next job once the last one closed; ids keep rising.
    EXPECT_GT(StartJob(printer_, docName), second);
    ClosePrinter(other);
    // The job started just above is still open, and clearing forgets it along with the closed
    // ones.
    host::ClearPrintJobs();
    EXPECT_TRUE(host::PrintJobs().empty());
}

TEST_F(PrintJobsTest, CallsOutsideAnOpenJobAreRefused)
{
    HANDLE server = nullptr;
    ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
    // Closed at once, so that a handle that was valid before can be used in the rows below.
    HANDLE closed = Open(u"ZBN36 Lab");
    ClosePrinter(closed);
    WCHAR docName[] = u"doc";
    WCHAR badType[] = u"XPS_PASS";
    BYTE byte = 'x';
    DWORD written = 0;
    DOC_INFO_1W info{docName, nullptr, nullptr};
    const auto start = [&](HANDLE h, DWORD level) { return StartDocPrinterW(h, level, reinterpret_cast<LPBYTE>(&info)) != 0; };

    // The rows run in order and the last four build on one another: a start succeeds, a second
    // start on the same handle is refused, the end succeeds and a second end finds no job. An
    // error of 0xDEADBEEF stands for success with the last error left alone. The row without
    // pcWritten has no open job either, so the argument check has to come first.
    const struct {
        const char* call;
        std::function<bool()> run;   // true: the call succeeded
        DWORD error;
    } cases[] = {
        {"WritePrinter without a job", [&] { return WritePrinter(printer_, &byte, 1, &written) != FALSE; }, ERROR_SPL_NO_STARTDOC},
        {"StartPagePrinter without a job", [&] { return StartPagePrinter(printer_) != FALSE; }, ERROR_SPL_NO_STARTDOC},
        {"EndPagePrinter without a job", [&] { return EndPagePrinter(printer_) != FALSE; }, ERROR_SPL_NO_STARTDOC},
        {"EndDocPrinter without a job", [&] { return EndDocPrinter(printer_) != FALSE; }, ERROR_SPL_NO_STARTDOC},
        {"AbortPrinter without a job", [&] { return AbortPrinter(printer_) != FALSE; }, ERROR_SPL_NO_STARTDOC},
        {"WritePrinter on a closed handle", [&] { return WritePrinter(closed, &byte, 1, &written) != FALSE; }, ERROR_INVALID_HANDLE},
        {"WritePrinter without pcWritten", [&] { return WritePrinter(printer_, &byte, 1, nullptr) != FALSE; }, ERROR_INVALID_PARAMETER},
        {"StartDocPrinterW on a closed handle", [&] { return start(closed, 1); }, ERROR_INVALID_HANDLE},
        {"StartDocPrinterW on the server", [&] { return start(server, 1); }, ERROR_INVALID_HANDLE},
        {"StartDocPrinterW level 2", [&] { return start(printer_, 2); }, ERROR_INVALID_LEVEL},
        {"StartDocPrinterW without DOC_INFO", [&] { return StartDocPrinterW(printer_, 1, nullptr) != 0; }, ERROR_INVALID_PARAMETER},
        {"StartDocPrinterW unknown datatype", [&] { return StartJob(printer_, docName, nullptr, badType) != 0; }, ERROR_INVALID_DATATYPE},
        {"StartDocPrinterW", [&] { return start(printer_, 1); }, 0xDEADBEEF},
        {"StartDocPrinterW again on the handle", [&] { return start(printer_, 1); }, ERROR_INVALID_PRINTER_STATE},
        {"EndDocPrinter", [&] { return EndDocPrinter(printer_) != FALSE; }, 0xDEADBEEF},
        {"EndDocPrinter again", [&] { return EndDocPrinter(printer_) != FALSE; }, ERROR_SPL_NO_STARTDOC},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.call);
        SetLastError(0xDEADBEEF);
        // Runs the call before the error is read. The two checks must stay in this order.
        EXPECT_EQ(row.error == 0xDEADBEEF, row.run());
        EXPECT_EQ(row.error, GetLastError());
    }
    // One start out of the table succeeded, so the refused ones left no job behind and the refused
    // writes no bytes.
    ASSERT_EQ(1u, host::PrintJobs().size());
    EXPECT_TRUE(host::PrintJobs()[0].bytes.empty());
    ClosePrinter(server);
}

TEST_F(PrintJobsTest, InjectedWriteFailureKeepsNothingOfThatWrite)
{
    WCHAR docName[] = u"doc";
    ASSERT_NE(0u, StartJob(printer_, docName));
    // Counted from here, the second WritePrinter call fails, and that one alone: the third row
    // succeeds again.
    host::InjectFailure("WritePrinter", 2);
    const struct {
        const char* bytes;
        bool ok;
    } writes[] = {{"one", true}, {"two", false}, {"three", true}};
    for (const auto& row : writes) {
        SCOPED_TRACE(row.bytes);
        DWORD written = 0xDEADBEEF;
        SetLastError(0xDEADBEEF);
        EXPECT_EQ(row.ok, Write(printer_, row.bytes, &written) != FALSE);
        // The count starts out as 0xDEADBEEF, so a failed write has to set it to 0 itself.
        EXPECT_EQ(row.ok ? std::strlen(row.bytes) : 0u, written);
        EXPECT_EQ(row.ok ? 0xDEADBEEF : static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
    }
    ASSERT_TRUE(EndDocPrinter(printer_));
    EXPECT_EQ("onethree", BytesOf(host::PrintJobs().at(0)));
    // The failed write has no entry at all, unlike an empty write, which is listed as 0.
    EXPECT_EQ((std::vector<DWORD>{3, 5}), host::PrintJobs().at(0).writes);
}

TEST_F(PrintJobsTest, CancelledJobRefusesWritesUntilClosed)
{
    WCHAR docName[] = u"doc";
    // The id is kept because the other handle needs it to name this job.
    const DWORD job = StartJob(printer_, docName);
    HANDLE other = Open(u"ZBN36 Lab");
    ASSERT_NE(0u, StartJob(other, docName));
    DWORD written = 0;
    ASSERT_TRUE(Write(printer_, "kept", &written));

    // Another handle on the printer cancels the job, as the queue's owner would.
    ASSERT_TRUE(SetJobW(other, job, 0, nullptr, JOB_CONTROL_CANCEL));
    SetLastError(0xDEADBEEF);
    EXPECT_FALSE(Write(printer_, "lost", &written));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PRINT_CANCELLED), GetLastError());
    // The count still held 4 from the write of "kept", so the refused write must have reset it.
    EXPECT_EQ(0u, written);
    SetLastError(0xDEADBEEF);
    // No page was started on this handle, yet the answer is the cancellation.
    EXPECT_FALSE(EndPagePrinter(printer_));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PRINT_CANCELLED), GetLastError());
    EXPECT_TRUE(Write(other, "other", &written));   // only that job
    // Ending a cancelled job succeeds, which gives the caller a way to let go of it.
    EXPECT_TRUE(EndDocPrinter(printer_));

    // The test switch cancels every job, also those started while it is on.
    host::CancelPrintJobs(true);
    SetLastError(0xDEADBEEF);
    EXPECT_FALSE(Write(other, "lost", &written));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PRINT_CANCELLED), GetLastError());
    host::CancelPrintJobs(false);
    // The switch leaves no mark on the jobs: once it is off, the same job takes bytes again.
    EXPECT_TRUE(Write(other, "!", &written));
    host::CancelPrintJobs(true);
    host::ResetHost();   // clears the switch and forgets the jobs
    EXPECT_TRUE(host::PrintJobs().empty());
    SetLastError(0xDEADBEEF);
    // The handle outlives the reset but its job does not, so the error is a missing job, neither a
    // cancellation nor an invalid handle.
    EXPECT_FALSE(Write(other, "x", &written));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SPL_NO_STARTDOC), GetLastError());
    EXPECT_NE(0u, StartJob(other, docName));
    // The switch was on before the reset. A write that succeeds shows that the reset turned it
    // off.
    EXPECT_TRUE(Write(other, "after reset", &written));
    ClosePrinter(other);
}

TEST_F(PrintJobsTest, SetJobTakesLevelZeroCommands)
{
    WCHAR docName[] = u"doc";
    const DWORD job = StartJob(printer_, docName);
    // The rows act on one job in turn, so each status builds on the rows before. Pausing adds a
    // flag to SPOOLING and resuming removes it, and a refused row must leave the status as it was.
    // JOB_CONTROL_DELETE comes last because its flag would show in any row after it.
    const struct {
        DWORD jobId;
        DWORD level;
        DWORD command;
        DWORD error;   // 0: accepted
        DWORD status;  // JOB_INFO_1W.Status after the call
    } cases[] = {
        {job, 0, JOB_CONTROL_PAUSE, 0, JOB_STATUS_SPOOLING | JOB_STATUS_PAUSED},
        {job, 0, JOB_CONTROL_RESUME, 0, JOB_STATUS_SPOOLING},
        {job, 0, JOB_CONTROL_RESTART, ERROR_INVALID_PARAMETER, JOB_STATUS_SPOOLING},
        {job, 0, JOB_CONTROL_SENT_TO_PRINTER, ERROR_INVALID_PARAMETER, JOB_STATUS_SPOOLING},
        {job, 0, JOB_CONTROL_RELEASE, ERROR_INVALID_PARAMETER, JOB_STATUS_SPOOLING},
        {job, 0, 0, ERROR_INVALID_PARAMETER, JOB_STATUS_SPOOLING},
        {job, 1, JOB_CONTROL_CANCEL, ERROR_INVALID_LEVEL, JOB_STATUS_SPOOLING},
        {job + 1, 0, JOB_CONTROL_CANCEL, ERROR_INVALID_PARAMETER, JOB_STATUS_SPOOLING},
        {job, 0, JOB_CONTROL_DELETE, 0, JOB_STATUS_SPOOLING | JOB_STATUS_DELETING},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        SetLastError(0xDEADBEEF);
        EXPECT_EQ(cases[i].error == 0, SetJobW(printer_, cases[i].jobId, cases[i].level, nullptr, cases[i].command) != FALSE);
        EXPECT_EQ(cases[i].error == 0 ? 0xDEADBEEF : cases[i].error, GetLastError());
        // The record holds pointers and is read in place, so the byte array needs their alignment.
        alignas(8) BYTE buffer[512];
        DWORD needed = 0;
        // Asks after refused commands as well, and about job even in the row that names job + 1.
        ASSERT_TRUE(GetJobW(printer_, job, 1, buffer, sizeof(buffer), &needed));
        EXPECT_EQ(cases[i].status, reinterpret_cast<JOB_INFO_1W*>(buffer)->Status);
    }
    SetLastError(0xDEADBEEF);
    // A made-up handle value is refused even though the job id is a real one.
    EXPECT_FALSE(SetJobW(reinterpret_cast<HANDLE>(0x1234), job, 0, nullptr, JOB_CONTROL_CANCEL));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(PrintJobsTest, GetJobSizeProtocolAndFields)
{
    WCHAR docName[] = u"Quarterly report";
    const DWORD job = StartJob(printer_, docName);
    // One started and ended page gives the TotalPages of 1 checked below.
    ASSERT_TRUE(StartPagePrinter(printer_));
    ASSERT_TRUE(EndPagePrinter(printer_));

    DWORD needed = 0xDEADBEEF;
    SetLastError(0xDEADBEEF);
    ASSERT_FALSE(GetJobW(printer_, job, 1, nullptr, 0, &needed));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    ASSERT_GT(needed, sizeof(JOB_INFO_1W));
    // Kept apart, because needed is overwritten by each later call.
    const DWORD exact = needed;

    const DWORD sizes[] = {exact - 1, exact, exact + 64};
    for (DWORD size : sizes) {
        SCOPED_TRACE(size);
        alignas(8) BYTE buffer[1024];
        std::memset(buffer, 0xCC, sizeof(buffer));
        needed = 0xDEADBEEF;
        SetLastError(0xDEADBEEF);
        const BOOL ok = GetJobW(printer_, job, 1, buffer, size, &needed);
        EXPECT_EQ(exact, needed);
        // A short call may change nothing, so the check starts at 0. Otherwise it starts at exact,
        // which in the third round includes 64 bytes the call was allowed to use.
        for (DWORD i = size < exact ? 0 : exact; i < sizeof(buffer); ++i) {
            ASSERT_EQ(0xCC, buffer[i]) << "byte " << i << " changed";
        }
        if (size < exact) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
            continue;
        }
        ASSERT_TRUE(ok);
        EXPECT_EQ(0xDEADBEEF, GetLastError());
        const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buffer);
        EXPECT_EQ(job, info->JobId);
        EXPECT_EQ(u"ZBN36 Lab", std::u16string(info->pPrinterName));
        // The rest of the name depends on the machine, so only the two leading backslashes are
        // compared.
        EXPECT_EQ(u"\\\\", std::u16string(info->pMachineName).substr(0, 2));
        EXPECT_EQ(u"Quarterly report", std::u16string(info->pDocument));
        // StartJob() passed no datatype, so this is the spooler's default.
        EXPECT_EQ(u"RAW", std::u16string(info->pDatatype));
        // UNLEN leaves out the terminating NUL, hence the + 1. The size passed to GetUserNameW
        // counts characters, not bytes.
        WCHAR user[UNLEN + 1] = {};
        DWORD userSize = UNLEN + 1;
        ASSERT_TRUE(GetUserNameW(user, &userSize));
        EXPECT_EQ(std::u16string(user), std::u16string(info->pUserName));
        EXPECT_EQ(nullptr, info->pStatus);
        EXPECT_EQ(static_cast<DWORD>(JOB_STATUS_SPOOLING), info->Status);
        EXPECT_EQ(static_cast<DWORD>(DEF_PRIORITY), info->Priority);
        EXPECT_EQ(1u, info->Position);
        EXPECT_EQ(1u, info->TotalPages);
        EXPECT_EQ(0u, info->PagesPrinted);
        // The moment of submission cannot be predicted, so a lower bound is all that is checked.
        EXPECT_GE(info->Submitted.wYear, 2024);
    }

    // The single job has the id job, so job + 1 and 0 name none.
    const struct {
        DWORD jobId;
        DWORD level;
        DWORD error;
    } refused[] = {{job, 3, ERROR_INVALID_LEVEL}, {job + 1, 1, ERROR_INVALID_PARAMETER}, {0, 1, ERROR_INVALID_PARAMETER}};
    for (const auto& row : refused) {
        // Puts id and level into one number for the trace: id 1 at level 3 shows as 13.
        SCOPED_TRACE(row.jobId * 10 + row.level);
        BYTE buffer[512];
        SetLastError(0xDEADBEEF);
        EXPECT_FALSE(GetJobW(printer_, row.jobId, row.level, buffer, sizeof(buffer), &needed));
        EXPECT_EQ(row.error, GetLastError());
    }
}

TEST_F(PrintJobsTest, LevelTwoCarriesDatatypeAndParameters)
{
    WCHAR docName[] = u"Letter";
    WCHAR emf[] = u"NT EMF 1.008";
    const DWORD job = StartJob(printer_, docName, nullptr, emf);
    // Asks for the size, then fills the caller's buffer with the level 2 record. The returned
    // pointer and the strings in it point into that buffer, so it must outlive them and must not
    // be resized meanwhile.
    auto read = [&](std::vector<BYTE>* buffer) {
        DWORD needed = 0;
        EXPECT_FALSE(GetJobW(printer_, job, 2, nullptr, 0, &needed));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
        buffer->assign(needed, 0);
        EXPECT_TRUE(GetJobW(printer_, job, 2, buffer->data(), needed, &needed));
        return reinterpret_cast<JOB_INFO_2W*>(buffer->data());
    };
    std::vector<BYTE> first;
    JOB_INFO_2W* info = read(&first);
    EXPECT_EQ(job, info->JobId);
    EXPECT_EQ(u"NT EMF 1.008", std::u16string(info->pDatatype));
    EXPECT_EQ(u"ZBN36 Series", std::u16string(info->pDriverName));
    EXPECT_EQ(u"Letter", std::u16string(info->pDocument));
    EXPECT_EQ(nullptr, info->pParameters);   // none until one is set
    EXPECT_EQ(1u, info->Position);

    // The owner writes the record back with new parameters, as a driver does.
    WCHAR parameters[] = u"APPNAME=Editor;JOBNAME=x;";
    // Only this pointer changes. The other strings still lie in first, which therefore has to live
    // until SetJobW returns.
    info->pParameters = parameters;
    // Tells the spooler to leave the job where it is in the queue.
    info->Position = JOB_POSITION_UNSPECIFIED;
    SetLastError(0xDEADBEEF);
    ASSERT_TRUE(SetJobW(printer_, job, 2, reinterpret_cast<LPBYTE>(info), 0));
    EXPECT_EQ(0xDEADBEEF, GetLastError());
    std::vector<BYTE> second;
    // From here info points into second, and the copies made in the loop below borrow their
    // strings from it.
    info = read(&second);
    EXPECT_EQ(u"APPNAME=Editor;JOBNAME=x;", std::u16string(info->pParameters));
    EXPECT_EQ(u"NT EMF 1.008", std::u16string(info->pDatatype));

    // Each row spoils one thing in a record that also carries new parameters. The last row leaves
    // the record alone and passes a command, which level 2 does not take.
    const struct {
        const char* name;
        std::function<void(JOB_INFO_2W*)> change;
        DWORD command;
        DWORD error;
    } refused[] = {
        {"an unknown datatype", [](JOB_INFO_2W* i) { i->pDatatype = const_cast<LPWSTR>(u"PDF"); }, 0,
         ERROR_INVALID_DATATYPE},
        {"another position", [](JOB_INFO_2W* i) { i->Position = 5; }, 0, ERROR_INVALID_PARAMETER},
        {"a priority out of range", [](JOB_INFO_2W* i) { i->Priority = 100; }, 0, ERROR_INVALID_PARAMETER},
        {"a command with it", [](JOB_INFO_2W*) {}, JOB_CONTROL_PAUSE, ERROR_INVALID_PARAMETER},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        JOB_INFO_2W copy = *info;
        // A visible change in an otherwise refused call: if it showed up afterwards, the record
        // would have been applied in part.
        copy.pParameters = const_cast<LPWSTR>(u"changed");
        row.change(&copy);
        SetLastError(0xDEADBEEF);
        EXPECT_FALSE(SetJobW(printer_, job, 2, reinterpret_cast<LPBYTE>(&copy), row.command));
        EXPECT_EQ(row.error, GetLastError());
        std::vector<BYTE> after;
        // Reads the job again into a buffer of its own, since info still shows the state from
        // before the call.
        EXPECT_EQ(u"APPNAME=Editor;JOBNAME=x;", std::u16string(read(&after)->pParameters));
    }
    SetLastError(0xDEADBEEF);
    EXPECT_FALSE(SetJobW(printer_, job, 2, nullptr, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(PrintJobsTest, PortsAreListedAtBothLevels)
{
    // Two ports that differ in every text, so a mixed-up field or a changed order shows.
    host::SetPortsForTest({{u"LPT1:", u"Local Port", u"Local Port", PORT_TYPE_WRITE},
                           {u"http://print.example/ipp", u"Internet Port", u"Internet", PORT_TYPE_WRITE}});
    DWORD needed = 0;
    // Starts at 7 so that the 0 below has to come from the refused call.
    DWORD returned = 7;
    SetLastError(0xDEADBEEF);
    ASSERT_FALSE(EnumPortsW(nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(0u, returned);
    std::vector<BYTE> buffer(needed + 16, 0xCC);
    // One byte short. The call must write the full size back into needed, because the next line
    // passes it on.
    ASSERT_FALSE(EnumPortsW(nullptr, 2, buffer.data(), needed - 1, &needed, &returned));
    ASSERT_TRUE(EnumPortsW(nullptr, 2, buffer.data(), needed, &needed, &returned));
    ASSERT_EQ(2u, returned);
    const auto* ports = reinterpret_cast<const PORT_INFO_2W*>(buffer.data());
    EXPECT_EQ(u"http://print.example/ipp", std::u16string(ports[1].pPortName));
    EXPECT_EQ(u"Internet Port", std::u16string(ports[1].pMonitorName));
    EXPECT_EQ(u"Local Port", std::u16string(ports[0].pDescription));
    EXPECT_EQ(static_cast<DWORD>(PORT_TYPE_WRITE), ports[0].fPortType);
    // The 16 bytes behind the reported size must still hold the fill.
    for (size_t i = needed; i < buffer.size(); ++i)
        ASSERT_EQ(0xCC, buffer[i]) << "byte " << i;

    // Level 1 has a smaller record, so the size is asked for again and not carried over from level
    // 2.
    ASSERT_FALSE(EnumPortsW(nullptr, 1, nullptr, 0, &needed, &returned));
    buffer.assign(needed, 0);
    ASSERT_TRUE(EnumPortsW(nullptr, 1, buffer.data(), needed, &needed, &returned));
    EXPECT_EQ(u"LPT1:", std::u16string(reinterpret_cast<const PORT_INFO_1W*>(buffer.data())[0].pName));

    // A server name is refused as invalid. The lists above were read with a null name.
    WCHAR server[] = u"\\\\other";
    const struct {
        LPWSTR name;
        DWORD level;
        DWORD error;
    } refused[] = {{server, 2, ERROR_INVALID_NAME}, {nullptr, 3, ERROR_INVALID_LEVEL}};
    for (const auto& row : refused) {
        SetLastError(0xDEADBEEF);
        EXPECT_FALSE(EnumPortsW(row.name, row.level, buffer.data(), needed, &needed, &returned));
        EXPECT_EQ(row.error, GetLastError());
    }
    // ResetHost gives the default list back.
    host::ResetHost();
    // The default list has other names and another length, so neither the old size nor the old
    // buffer would do.
    ASSERT_FALSE(EnumPortsW(nullptr, 1, nullptr, 0, &needed, &returned));
    buffer.assign(needed, 0);
    ASSERT_TRUE(EnumPortsW(nullptr, 1, buffer.data(), needed, &needed, &returned));
    EXPECT_EQ(3u, returned);
}

}  // namespace
