/*
 * Gives new settings their default program title in Shift-JIS.
 */
#include "drill/cai_config.h"

#include "platform/sjis.h"

namespace cai {

CaiConfig::CaiConfig() : programTitle(pf::Sjis("ＰＡＶＯドリル")) {}

}  // namespace cai
