# Sourced by the installation tests: the key script of one lesson of the first example course
# (grammar), for a course directory holding the example courses.
#   example_lesson_keys STUDENT COURSE_DIR
# The student is registered (course description, Return on 新しく登録する, the name), the
# course chosen with its first difficulty, every question answered wrongly twice (the answer is
# then shown), the result closed; the main menu is then dumped as "menu".
example_lesson_keys() {
  local student=$1 courses=$2 questions
  questions=$(( $(stat -c %s "$courses/GRAMMAR.PT2") / 4 ))
  printf 'RET\nRET\n"%s"\nRET\nRET\nRET\n' "$student"
  for _ in $(seq "$questions"); do printf '"zz"\nRET\nRET\n"zz"\nRET\nRET\nRET\n'; done
  printf 'RET\ndump menu\n'
}
