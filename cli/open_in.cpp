#include "cli/fail.h"
#include "cli/output_file.h"
#include "cli/program.h"
#include "cli/same_file.h"
#include "cli/standard_file.h"

namespace cli {

std::FILE* open_in_apart_from_out(const file_arguments& args, const char* same_file)
{
    std::FILE* in_file = open_in(args.in_path);
    if (in_file == nullptr) {
        fail_with_usage("Can't open in\n\n", system_cause(in_name(args.in_path)));
    }
    // Writing OUT replaces its contents, so an OUT that is IN would lose
    // the input.
    if (is_same_file(in_file, args.out_path)) {
        fail_with_usage(same_file, {out_name(args.out_path), "the same file as in"});
    }
    if (!names_a_file(args.out_path)) {
        fail_with_usage("Can't create/open out\n\n", {args.out_path, "No such file or directory"});
    }
    return in_file;
}

}  // namespace cli
