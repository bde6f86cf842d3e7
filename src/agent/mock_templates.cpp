// The two behaviour-tree templates the mock agents are deployed from, and
// the node paths their automatic step walks. The paths must name nodes of
// these texts: the chart highlights them by position.
#include "agent/mock.hpp"

namespace agent {

// Template A waits for a user input, runs the prompt through the LLM, then repeats up to 100
// rounds while the reply holds an MCP call, and publishes the last reply. The inner Selector tries
// the null check first, so the MCP, Template and LLM steps run only when a call is pending. The
// raw literal ends at the first closing parenthesis directly followed by a double quote, so an
// edit must not bring that pair into the text.
const std::string& mock_template_a() {
    static const std::string text = R"(name: Agent with MCP
description: "LLM↔MCP loop that ends only when LLM stops requesting MCP (or after X=5 iterations) i"
version: 1.0
parameters:
  - name: defaultLlmModel
    type: llm_type
  - name: promptVersionId
    type: asset_prompt
  - name: clearHistoryOnInput
    type: boolean
    default: true
defaultLlmModelId: "{{defaultLlmModel}}"
tree:
  type: Repeat
  maxRepeats: -1
  child:
    type: WaitForEvent
    storeAt: memory.userInput
    clearHistory: "{{clearHistoryOnInput}}"
    child:
      type: Sequence
      children:
        - type: Template
          template: "{{prompt({{promptVersionId}})}}"
          storeAt: memory.currentPrompt
        - type: LLM
          modelIdFrom: memory.userInput.modelId
          promptFrom: memory.currentPrompt
          storeAt: memory.llmResponse
        # handle mcp calls loop with limit
        - type: Repeat
          maxRepeats: 100
          child:
            type: Selector
            children:
              - type: Condition
                condition: "memory.llmResponse.mcpCall == null"
              - type: Sequence
                children:
                  - type: MCP
                    inputFrom: memory.llmResponse.mcpCall
                    storeAt: memory.mcpResult
                  - type: Template
                    template: "{{prompt({{promptVersionId}})}}"
                    storeAt: memory.currentPrompt
                  - type: LLM
                    modelIdFrom: memory.userInput.modelId
                    promptFrom: memory.currentPrompt
                    storeAt: memory.llmResponse
        # Max repeats reached
        - type: Selector
          children:
            - type: Condition
              condition: "memory.llmResponse.mcpCall == null"
            - type: Sequence
              children:
                - type: Template
                  template: "{{prompt({{promptVersionId}})}}\n\nThe last MCP call failed because a limit was reached. The next user input will reset that limit."
                  storeAt: memory.currentPrompt
                - type: LLM
                  modelIdFrom: memory.userInput.modelId
                  promptFrom: memory.currentPrompt
                  storeAt: memory.llmResponse
        - type: PublishAgentOutput
          payloadFrom: memory.llmResponse
          parentEventFrom: memory.userInput
)";
    // The static is built on the first call and lives until the program ends, so the reference
    // stays valid and later calls copy nothing.
    return text;
}

// Template B makes a single pass per event: Template, LLM, publish, with no MCP loop. Publishing
// is therefore child 2 of the Sequence here but child 4 in template A, and the two path lists
// cannot be swapped.
const std::string& mock_template_b() {
    static const std::string text = R"(name: demo agent
description: "An agent that executes a prompt once output to a channel as a UserInput"
version: 1.0
parameters:
  - name: promptVersionId
    description: "asset id of prompt"
    type: asset_prompt
  - name: defaultLlmModel
    type: llm_type
defaultLlmModelId: "{{defaultLlmModel}}"
tree:
  type: Repeat
  maxRepeats: -1
  child:
    type: WaitForEvent
    storeAt: memory.userInput
    child:
      type: Sequence
      children:
        - type: Template
          template: "{{prompt({{promptVersionId}})}}"
          storeAt: memory.currentPrompt
        - type: LLM
          promptFrom: memory.currentPrompt
          storeAt: memory.llmResponse
        - type: PublishAgentOutput
          payloadFrom: memory.llmResponse
          parentEventFrom: memory.userInput
)";
    // The text begins at `name:` without a blank line, because the literal opens on that same
    // line, and it ends with a newline.
    return text;
}

// Lists nodes in the order of the text, parents before children. Each step after the root is
// `index:Type`, counted from 0 among the parent's children, and a lone `child` counts as 0. The
// MCP node's path, for example, is read by `parse_node_path` as 0, 0, 0, 2, 0, 1, 0.
const std::vector<std::string>& mock_node_paths_a() {
    // Adding or moving a child in the text renumbers the siblings after it, so these strings must
    // change too. A stale index still parses, since only the numbers are returned, and then points
    // at another node. The second Selector is listed with its Condition but without its
    // limit-reached Sequence.
    static const std::vector<std::string> paths = {
        "Repeat",
        "Repeat/0:WaitForEvent",
        "Repeat/0:WaitForEvent/0:Sequence",
        "Repeat/0:WaitForEvent/0:Sequence/0:Template",
        "Repeat/0:WaitForEvent/0:Sequence/1:LLM",
        "Repeat/0:WaitForEvent/0:Sequence/2:Repeat",
        "Repeat/0:WaitForEvent/0:Sequence/2:Repeat/0:Selector",
        "Repeat/0:WaitForEvent/0:Sequence/2:Repeat/0:Selector/0:Condition",
        "Repeat/0:WaitForEvent/0:Sequence/2:Repeat/0:Selector/1:Sequence",
        "Repeat/0:WaitForEvent/0:Sequence/2:Repeat/0:Selector/1:Sequence/0:MCP",
        "Repeat/0:WaitForEvent/0:Sequence/2:Repeat/0:Selector/1:Sequence/1:Template",
        "Repeat/0:WaitForEvent/0:Sequence/2:Repeat/0:Selector/1:Sequence/2:LLM",
        "Repeat/0:WaitForEvent/0:Sequence/3:Selector",
        "Repeat/0:WaitForEvent/0:Sequence/3:Selector/0:Condition",
        "Repeat/0:WaitForEvent/0:Sequence/4:PublishAgentOutput",
    };
    return paths;
}

// Covers all six nodes of template B under the same numbering; the last one reads as 0, 0, 0, 2.
const std::vector<std::string>& mock_node_paths_b() {
    static const std::vector<std::string> paths = {
        "Repeat",
        "Repeat/0:WaitForEvent",
        "Repeat/0:WaitForEvent/0:Sequence",
        "Repeat/0:WaitForEvent/0:Sequence/0:Template",
        "Repeat/0:WaitForEvent/0:Sequence/1:LLM",
        "Repeat/0:WaitForEvent/0:Sequence/2:PublishAgentOutput",
    };
    return paths;
}

}  // namespace agent
