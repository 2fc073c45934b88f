#include "drill/title_line.h"

#include "drill/institution_name.h"
#include "drill/program_state.h"
#include "platform/console.h"

namespace cai {

void CaiTitleLine() {
  std::string name = CaiInstitutionName();
  con::ClearWindow();
  con::SetAttr(0x20E);
  con::GotoXY(1, 1);
  con::Printf("[ %s  Ver 4.03 ]", State().config.programTitle.c_str());
  con::SetAttr(0x203);
  con::Puts(name);
}

}  // namespace cai
