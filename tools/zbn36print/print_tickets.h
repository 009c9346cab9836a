// Print tickets for zbn36print: the installed printer's print-ticket provider, loaded from its
// UI library as the print-schema service loads it, merges a job's tickets into its DEVMODE and
// writes the printer's PrintCapabilities.
#pragma once
#include <string>

#include "common/devmode/devmode_holder.h"
#include "tools/zbn36print/job_file.h"

// Reads each ticket file (a file name next to the job file); FALSE naming the line otherwise.
BOOL LoadJobTickets(JobFile* job, const std::string& jobDir, JobMessage* error);
// Merges the job's tickets, in order, into the holder's DEVMODE; FALSE naming the ticket's line.
BOOL ApplyJobTickets(const JobFile& job, DevmodeHolder* holder, JobMessage* error);
// The tool printer's PrintCapabilities document as UTF-8 XML; FALSE with the reason.
BOOL DescribePrintCapabilities(std::string* xml, JobMessage* error);
